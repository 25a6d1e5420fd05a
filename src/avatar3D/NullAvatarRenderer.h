#pragma once

#include <memory>

#include "avatar3D/IAvatarRenderer.h"

namespace velto {

// The avatar rendering before the 3D view is installed: every request gets an empty avatar
// that never renders and sends no event, as an unknown preset does.
class NullAvatarRenderer : public IAvatarRenderer {
  public:
    std::shared_ptr<Avatar2D> renderAvatar(const Request& request, Listener, Listener) override {
        return Avatar2D::create(nullptr, request.preset);
    }
    void reset(bool) override {}
};

}  // namespace velto
