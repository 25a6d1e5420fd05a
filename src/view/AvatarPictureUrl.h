#pragma once

#include <string>

namespace velto {

// The addresses of a player's stored avatar pictures and of the thumbnails the server makes
// from them.
struct AvatarPictureUrl {
    // The poses stored for each player.
    static constexpr const char* WAIT = "wait";
    static constexpr const char* EMOTION_HAPPY = "emotion_happy";
    static constexpr const char* EMOTION_ANGRY = "emotion_angry";

    // IMAGES_URL, or SITE_URL when that is empty, without a closing "/".
    static std::string base();
    // ".../images/previews/avatar/user<id>/<type>.png"
    static std::string of(int userId, const std::string& type);
    // ".../images/previews/avatar/user<id>/AvThumbHappy_<size>-<size>.png"
    static std::string thumbnail(int userId, int size);
};

}  // namespace velto
