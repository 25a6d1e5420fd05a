#pragma once

#include "avatar3D/IAvatarRenderer.h"
#include "avatar3D/NullAvatarRenderer.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The avatar rendering the desks and the jingle use: the 3D view, once the application installs
// it.
using AvatarRenderer = ServiceSlot<IAvatarRenderer, NullAvatarRenderer>;

}  // namespace velto
