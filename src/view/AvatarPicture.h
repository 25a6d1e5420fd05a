#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rt {
class BitmapData;
}

namespace velto {

class Avatar2D;

// The players' stored avatar pictures: downloaded once per player and pose, handed out from the
// cache after that; and the local player's poses rendered and uploaded.
class AvatarPicture {
  public:
    using Picture = std::shared_ptr<rt::BitmapData>;
    using Callback = std::function<void(const Picture&)>;

    // The picture of `type` ("" is "wait"), or null through the callback when it cannot be
    // loaded. A user id of 0 never calls back.
    static void load(int userId, std::string type = "", Callback callback = {});
    // Renders the local player and uploads the listed poses one after the other; `callback`
    // hears whether every upload was taken (true for an empty list). A newer save replaces the
    // waiting list and callback.
    static void save(std::optional<std::vector<std::string>> types = std::nullopt,
                     std::function<void(bool)> callback = {});
    // Forgets a user's pictures; a download still running for them is dropped.
    static void dispose(int userId);

    // The first frame of the avatar's animation of that name, or null.
    static Picture firstFrame(const std::shared_ptr<Avatar2D>& avatar, const std::string& name);
    static bool has(int userId, const std::string& type);
    static void reset();

  private:
    static void onRendered(const std::shared_ptr<Avatar2D>& avatar);
    static void uploadNext(const std::shared_ptr<Avatar2D>& avatar, std::size_t index, bool ok);
};

}  // namespace velto
