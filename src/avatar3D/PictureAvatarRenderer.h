#pragma once

#include <memory>
#include <vector>

#include "avatar3D/IAvatarRenderer.h"

namespace velto {

// Until the avatar subsystem renders 3D avatars, each request gets the player's profile
// picture in a frame, or the default picture while there is none: every animation shows that
// one picture. Events come on the next display frame, as a real rendering's would.
class PictureAvatarRenderer : public IAvatarRenderer {
  public:
    static constexpr double PICTURE_SIZE = 88;
    // The names of the animations a desk and the duel's jingle play.
    static const std::vector<std::string>& ANIMATIONS();

    ~PictureAvatarRenderer() override;
    std::shared_ptr<Avatar2D> renderAvatar(const Request& request, Listener complete,
                                           Listener progress = {}) override;
    void reset(bool unloadStarted = false) override;

  private:
    struct Job {
        std::weak_ptr<Avatar2D> avatar;
        Listener complete, progress;
    };
    void deliver(const std::shared_ptr<Job>& job);
    // Puts the player's own picture into the avatar once it has loaded.
    static void loadPicture(const std::shared_ptr<Avatar2D>& avatar, const std::string& url);

    std::vector<std::shared_ptr<Job>> waiting_;
};

}  // namespace velto
