#pragma once

#include <functional>
#include <memory>
#include <string>

#include "avatar3D/Avatar2D.h"
#include "classes/Player.h"

namespace velto {

// What a desk asks of the avatar subsystem: one avatar rendered into 2D frames.
class IAvatarRenderer {
  public:
    using Listener = std::function<void(const std::shared_ptr<Avatar2D>&)>;
    struct Request {
        PlayerPtr player;
        double rotation = 0;  // degrees about the vertical axis
        double zOffset = 0;   // added to the model's distance
        std::string preset = "pupitre";
        bool highPriority = false;
    };

    virtual ~IAvatarRenderer() = default;
    // Returns at once the avatar that will hold the frames; `progress` runs as frames are
    // stored, `complete` when every frame is ready. A released avatar
    // (`Avatar2D::unloadContent`) hears nothing more.
    virtual std::shared_ptr<Avatar2D> renderAvatar(const Request& request, Listener complete,
                                                   Listener progress = {}) = 0;
    // Forgets every waiting rendering; with `unloadStarted` the started ones too.
    virtual void reset(bool unloadStarted = false) = 0;
};

}  // namespace velto
