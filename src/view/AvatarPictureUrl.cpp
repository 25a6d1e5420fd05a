/*
 * Joins picture addresses as plain text: both builders ask for the host part again on each call
 * and keep nothing between calls.
 */
#include "view/AvatarPictureUrl.h"

#include "utils/Config.h"

namespace velto {

std::string AvatarPictureUrl::base() {
    std::string url = Config::getStr("IMAGES_URL").value_or("");
    if (url.empty()) {
        url = Config::getStr("SITE_URL").value_or("");
    }
    // SITE_URL ends with "/": the path below must not start a second one.
    while (!url.empty() && url.back() == '/') {
        // "host//" becomes "host". A value of slashes alone ends up empty, and the finished
        // address then starts at "/images".
        url.pop_back();
    }
    return url;
}

std::string AvatarPictureUrl::of(int userId, const std::string& type) {
    return base() + "/images/previews/avatar/user" + std::to_string(userId) + "/" + type + ".png";
}

std::string AvatarPictureUrl::thumbnail(int userId, int size) {
    std::string s = std::to_string(size);
    return base() + "/images/previews/avatar/user" + std::to_string(userId) + "/AvThumbHappy_" + s +
           "-" + s + ".png";
}

}  // namespace velto
