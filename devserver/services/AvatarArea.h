#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <httplib.h>

#include "platform/codec/Image.h"

namespace devserver {

class DevServer;
class DevState;

// Each user's avatar description ("saveAvatar") and stored pictures: the three poses uploaded
// as the picture type "avatar", the debug previews as "avatardebug", and the square thumbnails
// made from the happy pose. Only pictures stored here are served.
class AvatarArea {
  public:
    static constexpr std::size_t MAX_PROPS_BYTES = 16 * 1024;
    static constexpr std::size_t MAX_PICTURE_BYTES = 1024 * 1024;
    static constexpr std::size_t MAX_PICTURE_PIXELS = 1024 * 1024;
    static constexpr int MAX_THUMB_SIZE = 200;
    // Debug previews kept per user, the newest.
    static constexpr int MAX_PREVIEWS = 20;

    static void install(DevServer& server);
    // The description `userId` saved last, "" when none.
    static std::string storedProps(DevState& state, int userId);
    // Whether `type` is a picture type this area stores.
    static bool stores(const std::string& type);
    // Checks and stores an upload of one of those types; on refusal sets the response's status
    // and error and returns false.
    static bool storeUpload(DevState& state, const httplib::Request& req, httplib::Response& res);
    // A `width` x `height` picture of the top of the figure in `picture`: the figure's width
    // across, cut from its top down.
    static rt::Image thumbnail(const rt::Image& picture, int width, int height);
};

}  // namespace devserver
