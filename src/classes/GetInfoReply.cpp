/*
 * Reads the profile reply from XML into one plain structure, so that its users need not touch the
 * document. Small helpers settle how a missing, empty or malformed attribute reads, and the reader
 * then walks the player, statistics, ranking, settings and notification elements in turn. A
 * missing element needs no early exit: pugixml answers lookups on a null node with null nodes and
 * attributes, so the fields take their defaults.
 */
#include "classes/GetInfoReply.h"

#include <cmath>

#include <pugixml.hpp>

#include "platform/core/Value.h"

namespace velto {

namespace {

// Keeps a missing attribute (none) apart from one that is present but empty (""), a difference
// several fields pass on to their users.
std::optional<std::string> attr(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) {
        return std::nullopt;
    }
    return std::string(a.value());
}

// A decimal attribute; `absent` when missing, 0 when it is not a number.
double number(const pugi::xml_node& node, const char* name, double absent) {
    auto a = attr(node, name);
    if (!a) {
        return absent;
    }
    double n = rt::Value::stringToNumber(*a);
    // NaN and infinities become 0, so a malformed attribute gives 0 even where the absent default
    // is another number, such as level's 1.
    return std::isfinite(n) ? n : 0;
}

bool isFlagY(const pugi::xml_node& node, const char* name) {
    auto a = attr(node, name);
    return a && *a == "Y";
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty
    // piece. Callers that want no entries for an empty text must test for it first.
    while (true) {
        std::size_t pos = text.find(sep, start);
        // At the last piece pos is npos, and the resulting count is cut by substr to what remains
        // of the text.
        out.push_back(text.substr(start, pos - start));
        if (pos == std::string::npos) {
            break;
        }
        start = pos + 1;
    }
    return out;
}

// Pairs each server attribute with the counter name it is stored under. The order here is the
// order of the counters in the result, and a new counter needs only a new row.
const char* const STAT_ATTRIBUTES[][2] = {
    {"NB_GAMES", "nbGames"},
    {"NB_GAMES_WON", "nbGamesWon"},
    {"NB_BEATEN_PLAYERS", "nbBeatenPlayers"},
    {"NB_KO_RECEIVED", "nbKoReceived"},
    {"NB_KO_GIVEN", "nbKoGiven"},
    {"NB_DOUBLE_KO", "nbDoubleKo"},
    {"NB_PERFECT_KO", "nbPerfectKo"},
    {"NB_QUICK_KO", "nbQuickKo"},
    {"NB_KO_MASTERS", "nbKoMasters"},
    {"NB_KO_ALLSTARS", "nbKoAllStars"},
    {"NB_KO_GIVEN_LAST_QUEST", "nbKoGivenLastQuestion"},
    {"NB_QUEST", "nbQuestions"},
    {"NB_CORRECT_ANSWER", "nbCorrectAnswers"},
    {"NB_PRIVATE_GAMES", "nbPrivateGames"},
    {"NB_PRIVATE_GAMES_CREATED", "nbPrivateGamesCreated"},
};

}  // namespace

GetInfoReply GetInfoReply::read(const pugi::xml_document& reply) {
    GetInfoReply r;
    pugi::xml_node root = reply.child("GET_INFO");
    r.profile = bool(root);
    r.ok = std::string(root.attribute("OK").as_string()) == "Y";
    // Comparing the optional itself means a missing attribute is not a refusal; ok and refused are
    // then both false.
    r.refused = attr(root, "OK") == "N";
    pugi::xml_node info = root.child("PLAYER_INFO");
    pugi::xml_node statsNode = root.child("PLAYER_INFO_STATS");
    r.swfVersion = info.attribute("SWF_VERSION").as_string();
    r.minSwfVersion = info.attribute("MIN_SWF_VERSION").as_string();
    r.deactivated = std::string(info.attribute("DEL_FLG").as_string()) == "Y";
    r.deactivatedSecondsLeft = info.attribute("DEL_TIMELEFT").as_double(0);
    // The default "1" applies only when the attribute is missing; an empty value also counts as
    // inviting.
    std::string invite = info.attribute("DISPLAY_INVITE_POPUP").as_string("1");
    r.inviteFriends = invite != "N" && invite != "0";

    r.hasPlayerInfo = bool(info);
    r.canPlay = attr(info, "CAN_PLAY_FLG");
    r.admin = isFlagY(info, "ADMIN_FLG");
    r.pseudo = attr(info, "PSEUDO").value_or("");
    r.fullName = attr(info, "FULLNAME").value_or("");
    r.geoLang = attr(info, "GEO_LANGUAGE");
    r.xp = number(info, "XP", 0);
    r.level = number(info, "XP_LVL", 1);
    r.avatar = attr(info, "AVATAR").value_or("");
    r.surveyUrl = attr(info, "SURVEY_URL");
    r.surveyId = number(info, "SURVEY_ID", 0);
    r.email = attr(info, "EMAIL");
    r.gender = attr(info, "GENDER");
    r.country = attr(info, "COUNTRY");
    if (auto fuid = attr(info, "FUID"); fuid && !fuid->empty()) {
        r.fuid = fuid;
    }
    r.hasRated = isFlagY(info, "HAS_RATED");
    if (auto pics = attr(info, "SAVE_PICS")) {
        // An attribute that is present but empty gives a list holding one empty string, whereas a
        // missing one leaves the list unset.
        r.savePics = split(*pics, ',');
    }
    r.rating = number(info, "RATING", 0);
    r.offersEnabled = isFlagY(info, "OFFERS_ENABLED");
    r.privateGameTokens = number(info, "PRIVATE_GAME_TOKENS", 0);
    r.vipLevel = number(info, "VIP_LEVEL", 0);
    r.offerwallEnabled = isFlagY(info, "OFFERWALL_ENABLED");
    r.videosEnabled = isFlagY(info, "VIDEOS_ENABLED");
    r.adsEnabled = isFlagY(info, "ADS_ENABLED");
    // Only an explicit "N" turns this off; a missing element or attribute leaves it true.
    r.skipLoginPage = !(statsNode && attr(statsNode, "SKIP_LOGIN_PAGE") == "N");

    if (statsNode) {
        Stats s;
        for (const auto& [attribute, counter] : STAT_ATTRIBUTES) {
            // A counter whose attribute is missing is still added, as 0, so the list is complete
            // whenever the statistics element exists.
            s.counters.emplace_back(counter, number(statsNode, attribute, 0));
        }
        // The empty test matters: splitting "" would give one piece and so a false first topic.
        if (auto list = attr(statsNode, "TOPICS"); list && !list->empty()) {
            for (const auto& t : split(*list, ',')) {
                double n = rt::Value::stringToNumber(t);
                // A bad entry is stored as 0 instead of being skipped, because the position is the
                // topic id: "3,x,5" gives 3, 0, 5, and 5 keeps index 2.
                s.topics.push_back(std::isfinite(n) ? n : 0);
            }
        }
        r.stats = std::move(s);
    }

    if (pugi::xml_node w = root.child("WEEKLY_RANKING")) {
        auto doc = std::make_shared<pugi::xml_document>();
        // A deep copy, so the ranking stays usable after the reply document is destroyed.
        doc->append_copy(w);
        r.weeklyRanking = doc;
    }

    for (pugi::xml_node set : root.child("CONFIG").children("SET")) {
        std::string key = set.attribute("KEY").value();
        // Entries without a key are dropped; repeated keys are all kept, in document order.
        if (!key.empty()) {
            r.settings.emplace_back(key, std::string(set.attribute("VALUE").value()));
        }
    }

    for (pugi::xml_node n : root.child("LOCAL_NOTIFS").children("NOTIF")) {
        LocalNotification ln;
        ln.seconds = number(n, "SECONDS", 0);
        ln.title = n.attribute("TITLE").value();
        ln.message = n.attribute("MESSAGE").value();
        // Cut and wrapped at 32 bits, as every integer the server sends is read.
        ln.id = rt::Value(number(n, "ID", 0)).toInt();
        ln.button = attr(n, "BUTTON");
        ln.extra = attr(n, "EXTRA");
        r.localNotifications.push_back(std::move(ln));
    }
    return r;
}

}  // namespace velto
