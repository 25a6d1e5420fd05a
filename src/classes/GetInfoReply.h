#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
}

namespace velto {

// The profile reply (root `GET_INFO`), read once for all who act on it: the home page (whether
// the login holds, the versions the server allows, the deactivation, the friends invitation)
// and `Player` (the player's own fields, counters, settings and notifications).
struct GetInfoReply {
    // The root is `GET_INFO`.
    bool profile = false;
    // `OK` is "Y".
    bool ok = false;
    // `OK` is "N" (absent is neither).
    bool refused = false;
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

    // The `PLAYER_INFO` element is there; without it none of the fields below it count.
    bool hasPlayerInfo = false;
    std::optional<std::string> canPlay;  // CAN_PLAY_FLG
    bool admin = false;                  // ADMIN_FLG is "Y"
    std::string pseudo;                  // "" when absent
    std::string fullName;
    std::optional<std::string> geoLang;
    // Numbers: the default when absent, 0 when not a number.
    double xp = 0;
    double level = 1;
    std::string avatar;
    std::optional<std::string> surveyUrl;
    double surveyId = 0;
    std::optional<std::string> email;
    std::optional<std::string> gender;
    std::optional<std::string> country;
    std::optional<std::string> fuid;  // none when absent or empty
    bool hasRated = false;
    std::optional<std::vector<std::string>> savePics;  // the comma list
    double rating = 0;
    bool offersEnabled = false;
    double privateGameTokens = 0;
    double vipLevel = 0;
    bool offerwallEnabled = false;
    bool videosEnabled = false;
    bool adsEnabled = false;
    // `SKIP_LOGIN_PAGE` of the stats is not "N" (no stats count as skipping).
    bool skipLoginPage = true;

    // `PLAYER_INFO_STATS`: the counters under the player's names for them, and the answers by
    // topic id.
    struct Stats {
        std::vector<std::pair<std::string, double>> counters;
        std::vector<double> topics;
    };
    std::optional<Stats> stats;

    // The `WEEKLY_RANKING` element, copied as the root of its own document.
    std::shared_ptr<const pugi::xml_document> weeklyRanking;
    // `CONFIG` settings with a key, in order.
    std::vector<std::pair<std::string, std::string>> settings;

    struct LocalNotification {
        double seconds = 0;
        std::string title;
        std::string message;
        int id = 0;
        std::optional<std::string> button;
        std::optional<std::string> extra;  // JSON text as sent
    };
    std::vector<LocalNotification> localNotifications;

    // Reads the document; a document that is not a profile reply reads as not ok.
    static GetInfoReply read(const pugi::xml_document& reply);
};

}  // namespace velto
