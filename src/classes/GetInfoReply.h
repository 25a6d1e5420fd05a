#pragma once

#include <string>

namespace pugi {
class xml_document;
}

namespace velto {

// The profile reply (root `GET_INFO`) as the home page reads it: whether the login holds, the
// versions the server allows, the account's deactivation and the friends invitation. The
// player's own fields are applied by `Player` from the same document.
struct GetInfoReply {
    // `OK` is "Y".
    bool ok = false;
    // `SWF_VERSION`: the current client version; "" when absent.
    std::string swfVersion;
    // `MIN_SWF_VERSION`: the oldest mobile version still allowed; "" when absent.
    std::string minSwfVersion;
    // `DEL_FLG` is "Y".
    bool deactivated = false;
    // `DEL_TIMELEFT`: seconds until the account comes back; 0 (or absent) for good.
    double deactivatedSecondsLeft = 0;
    // `DISPLAY_INVITE_POPUP` is anything but "N" or "0" (absent counts as "1").
    bool inviteFriends = true;

    // Reads the document; a document that is not a profile reply reads as not ok.
    static GetInfoReply read(const pugi::xml_document& reply);
};

}  // namespace velto
