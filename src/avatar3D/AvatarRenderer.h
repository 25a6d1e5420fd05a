#pragma once

#include "avatar3D/IAvatarRenderer.h"
#include "avatar3D/PictureAvatarRenderer.h"
#include "utils/ServiceSlot.h"

namespace velto {

// The avatar rendering the desks use: the profile picture until the 3D avatars are installed.
using AvatarRenderer = ServiceSlot<IAvatarRenderer, PictureAvatarRenderer>;

}  // namespace velto
