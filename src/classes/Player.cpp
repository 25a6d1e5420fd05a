/*
 * Keeps a player's profile in step with the server and holds the one player that stands for the
 * local user. Remote replies arrive as XML or dynamic values, are turned into key and value pairs,
 * and reach the fields through updateProps and setMember. A refresh starts at getInfos, which
 * applies the profile, loads events and news when the local player's events are still unknown, and
 * then asks for the token balances. The change signal is shared by the whole class, so listeners
 * are told that something changed but not which player. Asynchronous replies hold the player
 * weakly, and a reply that finds it gone does nothing to it.
 */
#include "classes/Player.h"

#include <cmath>
#include <limits>
#include <random>
#include <sstream>

#include "classes/IHomePopups.h"
#include "classes/IRootLayer.h"
#include "classes/NewsItem.h"
#include "classes/RankingManager.h"
#include "classes/ads/AdsAPI.h"
#include "classes/push/PushAPI.h"
#include "classes/social/FriendsManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/Clock.h"
#include "platform/core/StaticResets.h"
#include "remoting/ServiceManager.h"
#include "utils/Config.h"
#include "utils/Device.h"
#include "utils/ILaunchInfo.h"
#include "utils/IReports.h"
#include "utils/IShellInfo.h"
#include "utils/IWatchdog.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Texts.h"
#include "utils/Updater.h"

namespace velto {

namespace {
// Exists for the side effect of its initialiser, which registers the reset during static
// initialisation; nothing reads the value.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "Player", [] { Player::resetForTests(); });
}  // namespace

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// State shared by all players. The ranking time in particular belongs to the class, while the
// ranking document itself belongs to each player.
struct ClassState {
    std::shared_ptr<Player> me;
    rt::Signal<> updated;
    std::optional<std::vector<double>> xpSteps;
    std::optional<double> lastRankingFetch;
};

// A function-local static is built on first use, so code running during another file's static
// initialisation can call this without depending on initialisation order.
ClassState& cls() {
    static ClassState s;
    return s;
}

// Keeps a missing attribute apart from an empty one, which a plain string could not do. A null
// node has no attributes, so it also gives nullopt and callers need not test the node first.
std::optional<std::string> attr(const pugi::xml_node& node, const char* name) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a) {
        return std::nullopt;
    }
    return std::string(a.value());
}

// A decimal attribute; `absent` when missing, 0 when it is not a number.
double number(const pugi::xml_node& node, const char* name, double absent) {
    // The two failures differ on purpose for callers: a missing XP_LVL gives the fallback 1,
    // whereas an XP_LVL that is present but unreadable gives 0.
    auto a = attr(node, name);
    if (!a) {
        return absent;
    }
    double n = rt::Value::stringToNumber(*a);
    return std::isfinite(n) ? n : 0;
}

// The null matters downstream: setMember turns it into an empty optional, so an attribute that has
// disappeared from the reply clears the old value instead of leaving it.
rt::Value textOrNull(const std::optional<std::string>& s) {
    return s ? rt::Value(*s) : rt::Value::null();
}

// Just the exact text "Y" counts; a missing attribute, "y" or "1" is false.
bool isFlagY(const pugi::xml_node& node, const char* name) {
    auto a = attr(node, name);
    return a && *a == "Y";
}

// Empty pieces are kept, and an empty text gives one empty piece rather than none. Callers that
// want no entries for an empty text must test for it before or after splitting.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        std::size_t pos = text.find(sep, start);
        // When no separator is left, pos is npos and the count is larger than what remains, so
        // substr takes the rest of the text.
        out.push_back(text.substr(start, pos - start));
        if (pos == std::string::npos) {
            break;
        }
        start = pos + 1;
    }
    return out;
}

// The list is parsed once and then kept until resetForTests, even when it came out empty. XP_STEPS
// therefore has to be in Config before the first level is computed, as a later change is not
// picked up.
const std::vector<double>& xpSteps() {
    auto& steps = cls().xpSteps;
    if (!steps) {
        steps.emplace();
        // A missing or damaged list gives fewer levels rather than a failure.
        if (auto text = Config::getStr("XP_STEPS")) {
            for (const auto& part : split(*text, ',')) {
                double n = rt::Value::stringToNumber(part);
                // Empty pieces are tested separately from the number check, so a doubled or
                // trailing comma cannot add a step whatever an empty text converts to.
                if (!part.empty() && std::isfinite(n)) {
                    steps->push_back(n);
                }
            }
        }
    }
    return *steps;
}

int toIntField(const rt::Value& v) {
    return v.toInt();
}

// The default argument is evaluated afresh for each call, so calls that pass no object do not
// write into a shared one.
rt::Value options(double maxRetry, rt::Value extra = rt::Value::object()) {
    extra.set("maxRetry", maxRetry);
    return extra;
}

std::string platformArg() {
    return Device::isDesktop() ? std::string("FACEBOOK") : Device::plateform;
}

// Gives the XML parser text whatever type the reply has; a reply that is no string is converted
// and then left for parseXml to judge.
std::string replyText(const rt::Value& data) {
    return data.isString() ? std::string(data.asString()) : data.toString();
}

// Null means the text is not well-formed, and callers must test for it. A non-null document may
// still have an unexpected root, which is why getInfos also looks for GET_INFO. Sharing the
// document keeps its nodes alive for callbacks that run later.
Player::Xml parseXml(const std::string& text) {
    auto doc = std::make_shared<pugi::xml_document>();
    pugi::xml_parse_result r = doc->load_string(text.c_str());
    if (!r) {
        return nullptr;
    }
    return doc;
}

// Takes "M" or "F" from the avatar's JSON, and draws one at random when the JSON does not parse,
// is no object or holds another value. Two calls on the same text can thus disagree, so gender()
// stores the answer.
std::string defaultSexe(const std::string& avatarProps) {
    if (auto parsed = rt::Value::parseJson(avatarProps); parsed && parsed->isObject()) {
        std::string s = (*parsed)["sexe"].toString();
        if (s == "M" || s == "F") {
            return s;
        }
    }
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 1)(engine) ? "F" : "M";
}

// Pairs an XML attribute of PLAYER_INFO_STATS with its key in `stats`. updateFromXML walks the
// table and writes 0 for a missing attribute, so after a profile reply with statistics every
// counter listed here exists.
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

// Although it asks for notification, updateProps dispatches only if isMe() holds. While me() is
// building the first local player none is stored yet, so that creation is silent.
std::shared_ptr<Player> Player::create(const rt::Value& values) {
    std::shared_ptr<Player> p(new Player());
    p->updateProps(values, true);
    return p;
}

std::shared_ptr<Player> Player::fromGameRecord(const rt::Value& record) {
    // The members are copied into a new object because two of them are rewritten below, and the
    // caller's record must not change.
    rt::Value values = rt::Value::object();
    if (record.isObject()) {
        for (const auto& [key, value] : record.asObject()) {
            values.set(key, value);
        }
    }
    const rt::Value& props = record["avatarProps"];
    // setMember refuses objects and arrays for avatarProps, so a structured avatar is turned into
    // JSON text first. gender() then parses that same text.
    if (props.isObject() || props.isArray()) {
        values.set("avatarProps", props.toJson());
    }
    // The record carries this flag as text, so it is compared with "true" here and passed on as a
    // real boolean, instead of letting a text such as "false" be judged by its truth value.
    values.set("mobile", record["mobile"].isString() && record["mobile"].asString() == "true");
    std::shared_ptr<Player> p(new Player());
    p->updateProps(values, false);
    return p;
}

// Creates an empty player on first use, so callers never get null. The reference is to the shared
// slot: after setMe it refers to the new player, and code that must hold on to the old one needs
// its own copy.
const std::shared_ptr<Player>& Player::me() {
    auto& m = cls().me;
    if (!m) {
        m = create();
    }
    return m;
}

// Null stands for a fresh, empty player, which keeps the slot filled. Replacing the player does
// not dispatch updated(); a caller that wants listeners told must do so.
void Player::setMe(std::shared_ptr<Player> player) {
    cls().me = player ? std::move(player) : create();
}

rt::Signal<>& Player::updated() {
    return cls().updated;
}

// Compares ids, not objects, so a second object with the local user's id also counts as the local
// player. It reads the slot directly because calling me() would create a player, and creating one
// comes back here through updateProps.
bool Player::isMe() const {
    const auto& m = cls().me;
    return m && m->AMFUserId == AMFUserId;
}

// The stored name can carry the user id in front of the visible name. With id 42, "42Bob" gives
// "Bob" and "42x42" gives "x42", since just the first occurrence is removed. A name without the
// digits is returned unchanged.
std::string Player::pseudo() const {
    if (_pseudo.empty()) {
        return "";
    }
    std::string out = _pseudo;
    std::string digits = std::to_string(AMFUserId);
    if (auto pos = out.find(digits); pos != std::string::npos) {
        out.erase(pos, digits.size());
    }
    return out;
}

// The avatar takes precedence over the stored gender, which is used only when there is no avatar
// text.
std::string Player::gender() const {
    if (avatarProps && !avatarProps->empty()) {
        // The answer is kept together with the avatar text it came from. Without this a random
        // choice could change from call to call; a new avatar text makes the stored one stale and
        // it is worked out again.
        if (!sexeOf_ || sexeFor_ != *avatarProps) {
            sexeOf_ = defaultSexe(*avatarProps);
            sexeFor_ = *avatarProps;
        }
        return *sexeOf_;
    }
    return _gender.value_or("");
}

// Writes one named member and returns true when it was taken. An unknown key or a value of the
// wrong shape returns false and leaves the field as it was. Supporting a new key takes a branch
// here, as updateProps has no other way to reach a field.
bool Player::setMember(const std::string& key, const rt::Value& v) {
    const bool scalar = !v.isArray() && !v.isObject();
    // For plain text, null and missing both become "", whereas optText below keeps them as "no
    // value". Choose between the two by whether readers must tell empty from absent.
    auto text = [&](std::string& field) {
        if (!scalar) {
            return false;
        }
        field = v.isNullish() ? std::string() : v.toString();
        return true;
    };
    auto optText = [&](std::optional<std::string>& field) {
        if (!scalar) {
            return false;
        }
        field = v.isNullish() ? std::nullopt : std::optional<std::string>(v.toString());
        return true;
    };
    auto integer = [&](int& field) {
        if (!scalar) {
            return false;
        }
        field = toIntField(v);
        return true;
    };
    // Infinity and NaN are stored as 0, so later arithmetic on the field cannot spread them.
    auto num = [&](double& field) {
        if (!scalar) {
            return false;
        }
        double n = v.toNumber();
        field = std::isfinite(n) ? n : 0;
        return true;
    };
    // Unlike the other helpers it has no scalar test: any value is reduced to its truth value and
    // accepted.
    auto flag = [&](bool& field) {
        field = v.toBoolean();
        return true;
    };

    if (key == "AMFUserId")
        return integer(AMFUserId);
    if (key == "pseudo" || key == "_pseudo")
        return text(_pseudo);
    if (key == "fullName")
        return text(fullName);
    if (key == "xp")
        return integer(xp);
    if (key == "level")
        return integer(level);
    if (key == "nbTokens")
        return integer(nbTokens);
    if (key == "nbCoins")
        return integer(nbCoins);
    if (key == "nbMasters")
        return integer(nbMasters);
    if (key == "nbRiravi")
        return integer(nbRiravi);
    if (key == "mobile")
        return flag(mobile);
    if (key == "gender" || key == "_gender")
        return optText(_gender);
    if (key == "country")
        return optText(country);
    if (key == "avatarProps")
        return optText(avatarProps);
    if (key == "geoLang")
        return optText(geoLang);
    if (key == "fuid")
        return optText(fuid);
    if (key == "surveyUrl")
        return optText(surveyUrl);
    if (key == "surveyId")
        return integer(surveyId);
    if (key == "hasRatedVersion")
        return flag(hasRatedVersion);
    if (key == "rankDiff")
        return integer(rankDiff);
    if (key == "dtNextToken")
        return num(dtNextToken);
    if (key == "offersEnabled")
        return flag(offersEnabled);
    if (key == "nbPrivateGameTokens")
        return integer(nbPrivateGameTokens);
    if (key == "VIPLevel")
        return integer(VIPLevel);
    if (key == "email")
        return optText(email);
    if (key == "isAdmin")
        return flag(isAdmin);
    if (key == "rating")
        return num(rating);
    // Null means "no list" and is accepted, while anything else that is no array is refused and
    // leaves the old list. The names are gathered aside and moved in at the end, so the new list
    // replaces the old one whole.
    if (key == "savePics") {
        if (v.isNullish()) {
            savePics.reset();
            return true;
        }
        if (!v.isArray()) {
            return false;
        }
        std::vector<std::string> names;
        for (const auto& n : v.asArray()) {
            names.push_back(n.toString());
        }
        savePics = std::move(names);
        return true;
    }
    // Replaces the entire statistics object rather than merging it, so counters absent from the
    // new one are gone.
    if (key == "stats") {
        if (!v.isObject()) {
            return false;
        }
        stats = v;
        return true;
    }
    return false;
}

// Applies the members one by one, ignoring what setMember returns: one bad member does not stop
// the rest. Listeners are told once, after the last member, and just when this is the local
// player, so they never see a half-applied set.
void Player::updateProps(const rt::Value& values, bool notify) {
    if (!values.isObject()) {
        return;
    }
    for (const auto& [key, value] : values.asObject()) {
        setMember(key, value);
    }
    if (notify && isMe()) {
        updated().dispatch();
    }
}

// Applies a GET_INFO reply. Settings, notifications and advertising switches take effect directly,
// while player fields are gathered in `o` and applied together at the end. Sections may be
// missing: no PLAYER_INFO leaves the basic fields alone but switches advertising off, and no
// PLAYER_INFO_STATS keeps the old statistics.
void Player::updateFromXML(const pugi::xml_document& reply, bool notify) {
    pugi::xml_node root = reply.child("GET_INFO");
    pugi::xml_node info = root.child("PLAYER_INFO");
    pugi::xml_node statsNode = root.child("PLAYER_INFO_STATS");
    rt::Value o = rt::Value::object();
    bool offers = false;

    if (info) {
        // The setting describes the local user, so another player's profile must not overwrite it.
        if (isMe()) {
            if (auto canPlay = attr(info, "CAN_PLAY_FLG")) {
                Config::setValue("CAN_PLAY", *canPlay);
                Log::info("[Player::updateFromXML] CAN_PLAY", *canPlay,
                          Config::getBoolean("CAN_PLAY"));
            }
        }
        o.set("pseudo", attr(info, "PSEUDO").value_or(""));
        o.set("fullName", attr(info, "FULLNAME").value_or(""));
        o.set("geoLang", textOrNull(attr(info, "GEO_LANGUAGE")));
        o.set("xp", number(info, "XP", 0));
        o.set("level", number(info, "XP_LVL", 1));
        o.set("avatarProps", attr(info, "AVATAR").value_or(""));
        o.set("surveyUrl", textOrNull(attr(info, "SURVEY_URL")));
        o.set("surveyId", number(info, "SURVEY_ID", 0));
        o.set("email", textOrNull(attr(info, "EMAIL")));
        o.set("gender", textOrNull(attr(info, "GENDER")));
        o.set("country", textOrNull(attr(info, "COUNTRY")));
        auto fuidAttr = attr(info, "FUID");
        // An empty FUID is treated like a missing one, so `fuid` either has content or no value at
        // all.
        o.set("fuid", fuidAttr && !fuidAttr->empty() ? rt::Value(*fuidAttr) : rt::Value::null());
        o.set("status", number(info, "STATUS", 1));
        o.set("hasRatedVersion", isFlagY(info, "HAS_RATED"));
        // Without the attribute a null is set, which makes setMember drop the previous list.
        if (auto pics = attr(info, "SAVE_PICS")) {
            rt::Value list = rt::Value::array();
            for (const auto& p : split(*pics, ',')) {
                list.push(p);
            }
            o.set("savePics", list);
        } else {
            o.set("savePics", rt::Value::null());
        }
        o.set("rating", number(info, "RATING", 0));
        o.set("cgsEditorUrl", textOrNull(attr(info, "CGS_EDITOR_URL")));
        o.set("cgsCorrectorUrl", textOrNull(attr(info, "CGS_CORRECTOR_URL")));
        offers = isFlagY(info, "OFFERS_ENABLED");
        o.set("offersEnabled", offers);
        o.set("nbPrivateGameTokens", number(info, "PRIVATE_GAME_TOKENS", 0));
        o.set("VIPLevel", number(info, "VIP_LEVEL", 0));
        if (attr(info, "NB_CREDITS")) {
            o.set("tokens", number(info, "NB_CREDITS", 0));
        }
        auto skip = attr(statsNode, "SKIP_LOGIN_PAGE");
        // The option is stored as true unless the statistics node is there and says exactly "N"; a
        // missing node or attribute therefore also means skipping.
        LocalStorage::setGlobalOption("skipLoginPage", !(statsNode && skip && *skip == "N"));
    }

    if (statsNode) {
        rt::Value s = rt::Value::object();
        for (const auto& [attribute, counter] : STAT_ATTRIBUTES) {
            s.set(counter, number(statsNode, attribute, 0));
        }
        rt::Value topics = rt::Value::array();
        // The position in the list is the topic number that addTopicAnswer uses, so an unreadable
        // entry becomes 0 instead of being dropped, which would shift the ones after it. An empty
        // list is tested first because split would give one entry for it.
        if (auto list = attr(statsNode, "TOPICS"); list && !list->empty()) {
            for (const auto& t : split(*list, ',')) {
                double n = rt::Value::stringToNumber(t);
                topics.push(std::isfinite(n) ? n : 0);
            }
        }
        s.set("topics", topics);
        o.set("stats", s);
        TrackerAPI::customParams().set("nbGames", s["nbGames"]);
        Watchdog::get().setGlobalValue("userId", AMFUserId);
    }

    Xml weekly;
    // The node is copied into a document of its own, so the stored weekly result does not depend
    // on how long the caller keeps the reply.
    if (pugi::xml_node w = root.child("WEEKLY_RANKING")) {
        auto doc = std::make_shared<pugi::xml_document>();
        doc->append_copy(w);
        weekly = doc;
    }

    // Runs after CAN_PLAY was set, so an entry with that key wins, and before GET_INFO_REPORT is
    // looked up, so a reply can request a report through its own settings.
    for (pugi::xml_node set : root.child("CONFIG").children("SET")) {
        std::string key = set.attribute("KEY").value();
        if (!key.empty()) {
            Config::setValue(key, std::string(set.attribute("VALUE").value()));
        }
    }

    // Earlier notifications are cancelled first, so the reply's list replaces them instead of
    // adding to them. A reply without LOCAL_NOTIFS leaves none scheduled by this method.
    PushAPI::cancelLocalNotifications();
    for (pugi::xml_node n : root.child("LOCAL_NOTIFS").children("NOTIF")) {
        std::string message = n.attribute("MESSAGE").value();
        // MESSAGE is the key of a text, not the text itself; a notification whose key is unknown
        // is skipped, as there would be nothing proper to show.
        if (!Texts::exists(message)) {
            continue;
        }
        auto button = attr(n, "BUTTON");
        rt::Value extra = rt::Value::null();
        // Extra data that does not parse is dropped, not the notification.
        if (auto e = attr(n, "EXTRA")) {
            if (auto parsed = rt::Value::parseJson(*e)) {
                extra = *parsed;
            }
        }
        PushAPI::sendLocalNotification(
            number(n, "SECONDS", 0), Texts::get(n.attribute("TITLE").value()), Texts::get(message),
            static_cast<int>(number(n, "ID", 0)), button, extra);
    }

    // The offerwall and videos need both the general OFFERS_ENABLED and their own flag, while ads
    // depend on ADS_ENABLED alone. The else branch matters because these switches are global and
    // would otherwise keep the values of an earlier reply.
    if (info) {
        AdsAPI::setOfferwallEnabled(offers && isFlagY(info, "OFFERWALL_ENABLED"));
        AdsAPI::setVideosEnabled(offers && isFlagY(info, "VIDEOS_ENABLED"));
        AdsAPI::setAdsEnabled(isFlagY(info, "ADS_ENABLED"));
    } else {
        AdsAPI::setOfferwallEnabled(false);
        AdsAPI::setVideosEnabled(false);
        AdsAPI::setAdsEnabled(false);
    }

    if (Config::exists("GET_INFO_REPORT")) {
        std::string type = Config::getValue("GET_INFO_REPORT").toString();
        // Removed whatever its value, so that one value yields one report.
        Config::values().erase("GET_INFO_REPORT");
        // The type is captured by value, since the setting it came from has already been erased
        // when the timer runs.
        Updater::timer().addEventFromNow(3000, [type] { Reports::get().send(type); });
    }

    // Kept when the reply has no weekly section, so a result not yet looked at survives a later
    // refresh.
    if (weekly) {
        weeklyResult = weekly;
    }
    // Once true it stays true: a later reply without PLAYER_INFO does not undo it.
    infoLoaded = infoLoaded || bool(info);
    // Comes last so that listeners woken by it find the settings, advertising switches and weekly
    // result already up to date.
    updateProps(o, notify);
}

// Places a score among the steps, which must be in ascending order. With steps 100 and 300, a
// score of 150 passes one step: xpPrev is 100, xpNext 300, xpToNext 150, delta 50 / 200 = 0.25 and
// level 2. A score of exactly 100 is already level 2.
Player::XPData Player::getXPData(std::optional<double> xpArg) {
    double xp = xpArg ? *xpArg : me()->xp;
    const auto& t = xpSteps();
    std::size_t i = 0;
    while (i < t.size() && xp >= t[i]) {
        ++i;
    }
    XPData d;
    d.xp = xp;
    d.xpPrev = i == 0 ? 0 : t[i - 1];
    if (i < t.size()) {
        d.xpNext = t[i];
        d.xpToNext = *d.xpNext - xp;
        d.delta = (xp - d.xpPrev) / (*d.xpNext - d.xpPrev);
    } else {
        // Past the last step, or with no steps at all, there is no next level: xpNext stays unset
        // and these are NaN. Callers must test for that before drawing progress from them.
        d.xpToNext = NaN;
        d.delta = NaN;
    }
    d.level = static_cast<int>(i) + 1;
    return d;
}

// Arguments left out are taken from the local player, not from any other. Any gender but "F",
// including an unknown "", selects form 1 of the text.
std::string Player::getLevelName(std::optional<int> level, std::optional<std::string> gender) {
    int l = level ? *level : me()->level;
    std::string g = gender ? *gender : me()->gender();
    return Texts::get("LEVEL" + std::to_string(l), g == "F" ? 2 : 1);
}

// Passes its own level and gender explicitly, because getLevelName would otherwise fall back on
// the local player's.
std::string Player::getFullLevelName(std::optional<int> lvl) const {
    return Texts::get("PLAYER_LEVEL_NAME", pseudo(), getLevelName(lvl ? *lvl : level, gender()));
}

int Player::getNumItemsOf(const rt::Value&) const {
    return 0;
}

std::string Player::toString() const {
    return "[Player userId=" + std::to_string(AMFUserId) + " pseudo=" + pseudo() +
           " gender=" + gender() + " isMe=" + (isMe() ? "Y" : "N") + "]";
}

// Changes the local copy only: nothing is sent and updated() is not dispatched, and the next
// profile reply with statistics replaces the total.
void Player::addStat(const std::string& counter, double n) {
    if (!stats.isObject()) {
        stats = rt::Value::object();
    }
    // A counter the profile never had starts at 0, not at NaN.
    double now = stats[counter].isNumber() ? stats[counter].toNumber() : 0;
    stats.set(counter, (std::isnan(now) ? 0 : now) + n);
}

// The list is indexed directly by topic number and padded with zeros up to it: topic 2 on an empty
// list gives 0, 0, 0 and then 0, 0, 1. Numbers of 0 or less are ignored, as they could not be
// valid positions.
void Player::addTopicAnswer(int topic) {
    if (topic <= 0) {
        return;
    }
    if (!stats.isObject()) {
        stats = rt::Value::object();
    }
    if (!stats["topics"].isArray()) {
        stats.set("topics", rt::Value::array());
    }
    rt::Value topics = stats["topics"];  // the same list, by reference
    rt::Array& list = topics.asArray();
    while (list.size() <= static_cast<std::size_t>(topic)) {
        list.push_back(0);
    }
    double cur = list[static_cast<std::size_t>(topic)].toNumber();
    list[static_cast<std::size_t>(topic)] = (std::isfinite(cur) ? cur : 0) + 1;
}

// Asks for the profile and runs the follow-up steps. Without a user id, or while getInfoLocked is
// set, it returns at once and calls neither callback, so callers must not wait for an answer in
// those cases.
void Player::getInfos(XmlCallback callback, ErrorCallback errorCallback, bool option1, bool option2,
                      bool option3) {
    if (AMFUserId == 0 || getInfoLocked) {
        return;
    }
    rt::Array args{AMFUserId,
                   option1 ? 1 : 0,
                   option2 ? 1 : 0,
                   1,
                   option3 ? 1 : 0,
                   isMe() ? rt::Value(platformArg()) : rt::Value::null(),
                   ShellInfo::get().version()};
    std::weak_ptr<Player> weak = weak_from_this();
    ServiceManager::call(
        "QBELL_SVC.getInfo", std::move(args),
        [weak, callback, errorCallback](const RemoteEvent& e) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            std::string text = replyText(e.data());
            Log::info("[Player::getInfos]", text);
            Xml doc = parseXml(text);
            // Well-formed XML with another root is refused here, before updateFromXML could take
            // its missing sections for real ones and switch advertising off.
            if (!doc || !doc->child("GET_INFO")) {
                Log::error("[Player::getInfos]", "the profile reply is not a profile");
                if (errorCallback) {
                    errorCallback(rt::Value::object({{"code", "INVALID_REPLY"}}));
                }
                return;
            }
            pugi::xml_node root = doc->child("GET_INFO");
            const bool me = self->isMe();
            if (me) {
                // The flag only ever grants: a reply without it does not clear isAdmin. It is read
                // ahead of the debug test below, which depends on it.
                if (isFlagY(root.child("PLAYER_INFO"), "ADMIN_FLG")) {
                    self->isAdmin = true;
                }
                // CHECK_ADMIN_FLAG is read before this reply's own settings are applied, so the
                // value in force is the one from earlier. Debug mode on an account that is not an
                // administrator is switched off, reported, and the root layer locked.
                if (Config::DEBUG() && !self->isAdmin && Config::getBoolean("CHECK_ADMIN_FLAG")) {
                    Config::setDEBUG(false);
                    Reports::get().send("UNEXPECTED-DEBUG-MODE");
                    RootLayer::get().lock();
                }
            }
            // Notification is held back because updated() is dispatched below, after the caller's
            // callback. Dispatching here too would wake listeners before the events are known.
            self->updateFromXML(*doc, false);
            if (me) {
                auto ok = attr(root, "OK");
                if (!(ok && *ok == "N")) {
                    FriendsManager::loadFriendsFromAMF();
                }
            }
            // Events are still unknown on the local player's first refresh, or after an earlier
            // event request failed, so the callback waits for them and the news. Later refreshes
            // already have the events and finish directly.
            if (me && !self->events) {
                self->getInfosPlus(
                    [callback, doc] {
                        if (callback) {
                            callback(doc);
                        }
                        updated().dispatch();
                    },
                    errorCallback);
            } else {
                if (callback) {
                    callback(doc);
                }
                updated().dispatch();
            }
            // Starts without waiting for the events or news. Its reply dispatches updated() by
            // itself, so one refresh can wake listeners more than once.
            self->refreshTokens();
        },
        [errorCallback](const RemoteEvent& e) {
            if (errorCallback) {
                errorCallback(e.data());
            }
        },
        options(2));
}

// Chains getEvent, then getNews, then the continuation. Either request may fail and the chain
// still goes on, with a null pointer standing for the missing reply. For a player who is not the
// local one, or has no id, the continuation runs at once.
void Player::getInfosPlus(std::function<void()> continuation, ErrorCallback) {
    if (!isMe() || AMFUserId == 0) {
        if (continuation) {
            continuation();
        }
        return;
    }
    std::weak_ptr<Player> weak = weak_from_this();
    // Covers the event request alone; it is cleared as soon as that request ends, before the news
    // is asked for.
    eventsPending_ = true;
    auto afterEvents = [weak, continuation](const RemoteEvent* result) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->eventsPending_ = false;
        if (result) {
            std::set<std::string> keys;
            rt::Value logged = rt::Value::array();
            for (const auto& entry : result->data().asArray()) {
                // An entry may be an object with an id or the bare id. Both end up as the "E12"
                // form that eventKey builds, which is what lets burnEvent and getEvent find them.
                const rt::Value& id = entry.isObject() ? entry["id"] : entry;
                keys.insert("E" + id.toString());
                logged.push(id);
            }
            self->events = std::move(keys);
            Log::info("[Player::getInfosPlus] events", logged.toJson());
        } else {
            // The profile itself is in: the refresh still ends as a success, and the events,
            // still unknown, are asked again by the next refresh.
            Log::warning("[Player::getInfosPlus]", "events could not be loaded");
        }
        auto afterNews = [weak, continuation](const RemoteEvent* news) {
            auto me = weak.lock();
            if (!me) {
                return;
            }
            std::vector<NewsItem> screen;
            if (news && news->data().isArray()) {
                std::string site = Config::getStr("SITE_URL").value_or("");
                for (const auto& raw : news->data().asArray()) {
                    if (raw.isNullish()) {
                        continue;
                    }
                    NewsItem item = NewsItem::fromValue(raw);
                    // Replaces the first "$SITE_URL", nine characters long, in each of the two
                    // addresses; with no SITE_URL setting it is replaced by nothing.
                    for (std::string* s : {&item.url, &item.picture}) {
                        if (auto pos = s->find("$SITE_URL"); pos != std::string::npos) {
                            s->replace(pos, 9, site);
                        }
                    }
                    // Items for the home screen are collected and handed over as one list, whereas
                    // popups are queued one at a time. An item with any other display mode is
                    // dropped.
                    if (item.displayMode == NewsItem::SCREEN) {
                        screen.push_back(std::move(item));
                    } else if (item.displayMode == NewsItem::POPUP) {
                        HomePopups::get().queueNewsPopup(item);
                    }
                }
            }
            // Also runs when the news request failed, with an empty list, so items from an earlier
            // load do not stay on the home screen.
            HomePopups::get().setNewsList(screen);
            // A test already under way is not started twice, and in that case no device report is
            // requested from here.
            if (!Device::isTestingNetwork()) {
                Device::testNetwork([weak] {
                    if (auto p = weak.lock()) {
                        p->sendDeviceReport();
                    }
                });
            }
            Device::startTrafficBooster();
            if (continuation) {
                continuation();
            }
        };
        ServiceManager::call(
            "QBELL_SVC.getNews", {self->AMFUserId, Device::isMobile()},
            [afterNews](const RemoteEvent& e) { afterNews(&e); },
            [afterNews](const RemoteEvent&) { afterNews(nullptr); }, options(2));
    };
    ServiceManager::call(
        "QBELL_SVC.getEvent", {AMFUserId}, [afterEvents](const RemoteEvent& e) { afterEvents(&e); },
        [afterEvents](const RemoteEvent&) { afterEvents(nullptr); }, options(2));
}

// Gathers device, shell and network details and sends them once, with no retry and no callbacks:
// losing the report has no effect on the player.
void Player::sendDeviceReport() {
    if (!isMe() || AMFUserId == 0) {
        return;
    }
    Device::checkNetwork();
    const IShellInfo& app = ShellInfo::get();
    // Turns a missing property into an explicit null, so the key is present in the report whether
    // or not the device supplied it.
    auto prop = [](const char* name) {
        const rt::Value& v = Device::deviceProps[name];
        return v.isNullish() ? rt::Value::null() : v;
    };
    const rt::Value& stats = Device::networkStats;
    // Statistics that are missing or not finite are reported as 0, so a network test without
    // results still gives numbers.
    auto netValue = [&](const char* key) {
        double n = stats[key].toNumber();
        return std::isfinite(n) ? n : 0.0;
    };
    // Width is always the longer side, so the orientation of the device does not matter: 1080 by
    // 1920 is reported as width 1920 and height 1080.
    rt::Value report = rt::Value::object({
        {"swfVersion", app.version()},
        {"mobileVersion", app.mobileVersion()},
        {"flashVersion", Device::getPlayerVersion()},
        {"os", Device::version},
        {"mobileFlg", Device::isMobile() ? "Y" : "N"},
        {"platform", app.appPlatform()},
        {"provider", app.appProvider()},
        {"device", Device::version},
        {"screenWidth", std::max(Device::screenWidth, Device::screenHeight)},
        {"screenHeight", std::min(Device::screenWidth, Device::screenHeight)},
        {"screenDPI", Device::screenDPI},
        {"mobileDataFlg", Device::isMobileDataActive ? "Y" : "N"},
        {"wifiFlg", Device::isWifiActive ? "Y" : "N"},
        {"startingTime", LaunchInfo::get().startingTime()},
        {"cpuScore", Device::cpuScore},
        {"osVersion", prop("osVersion")},
        {"sdkVersion", prop("sdkVersion")},
        {"deviceName", prop("deviceName")},
        {"deviceVersion", prop("deviceVersion")},
        {"cpu", prop("cpu")},
        {"memory", prop("memory")},
        {"browser", Device::webBrowser ? rt::Value(*Device::webBrowser) : rt::Value::null()},
        {"netAvg", netValue("avg")},
        {"netStdDev", netValue("stddev")},
    });
    ServiceManager::call("QBELL_SVC.sendFlashConfig", {AMFUserId, report}, {}, {}, options(0));
}

void Player::refreshTokens() {
    Log::info("[Player::refreshTokens]");
    std::weak_ptr<Player> weak = weak_from_this();
    ServiceManager::call(
        "QBELL_SVC.getTokens", {AMFUserId},
        [weak](const RemoteEvent& e) {
            auto self = weak.lock();
            const rt::Value& d = e.data();
            // A reply that is no object leaves the balances as they were instead of setting them
            // to zero, and listeners are not woken.
            if (!self || !d.isObject()) {
                return;
            }
            self->nbTokens = d["tokens"].toInt();
            self->nbCoins = d["coins"].toInt();
            self->nbMasters = d["masters"].toInt();
            self->nbRiravi = d["riravi"].toInt();
            // The reply gives a waiting time, while the field holds the moment when it ends: 90
            // becomes the current clock time plus 90000. Zero, a negative or an unreadable value
            // is stored as 0, meaning no moment is set.
            double next = d["dtNextToken"].toNumber();
            self->dtNextToken =
                std::isfinite(next) && next > 0 ? rt::Clock::current().now() + next * 1000 : 0;
            updated().dispatch();
        },
        {}, options(2));
}

// Text is taken as the name of a setting that holds the event's number, and anything else as the
// number itself. If that setting holds 12, its name and the number 12 both give "E12".
std::string Player::eventKey(const rt::Value& event) {
    if (event.isString()) {
        return "E" + std::to_string(Config::getInt(event.asString()));
    }
    return "E" + std::to_string(event.toInt());
}

// Does nothing while the events are unknown, because a set started here would look loaded and keep
// getInfos from asking for them. An event already in the set is neither sent nor announced again.
void Player::burnEvent(const rt::Value& event, bool send) {
    if (!events) {
        return;
    }
    std::string key = eventKey(event);
    if (events->count(key)) {
        return;
    }
    // Recorded before the server is told, so getEvent answers true at once and a second call
    // cannot send it again. A failed request does not take it back.
    events->insert(key);
    if (send && AMFUserId != 0) {
        // Drops the "E" to recover the number, as the server expects 12 rather than "E12".
        int id = std::stoi(key.substr(1));
        ServiceManager::call("QBELL_SVC.burnEvent", {AMFUserId, id}, {}, {}, options(2));
    }
    updated().dispatch();
}

// False also covers the time before the events are loaded, so it does not prove that an event is
// still unused.
bool Player::getEvent(const rt::Value& event) const {
    return events && events->count(eventKey(event)) > 0;
}

// Returns true when a fetch was set in motion, with the callback to follow later. It returns false
// when the held ranking is recent enough; the callback has then already run before the return.
bool Player::getRanking(std::function<void()> callback, bool force,
                        std::function<void()> errorCallback) {
    double now = Updater::totalTime();
    auto& last = cls().lastRankingFetch;
    // The time is shared by all players, so it cannot show on its own that this player has a
    // ranking; hence the separate test of `ranking`.
    if (!ranking || force || !last || now - *last > RANKING_CACHE_MS) {
        // Set when the fetch is requested, not when it succeeds. A player who already holds a
        // ranking therefore waits out the full period after a failed fetch unless `force` is
        // given.
        last = now;
        std::weak_ptr<Player> weak = weak_from_this();
        // One fetch, whichever comes first: the friends registry loading, or the wait running
        // out (a registry that never loads must not hold the ranking back for ever).
        struct Gate {
            bool done = false;
            std::uint32_t timerId = 0;
        };
        // Shared because `fire` is copied into both the timer and the friends registry, and the
        // two copies must see the same `done` flag.
        auto gate = std::make_shared<Gate>();
        auto fire = [weak, gate, callback, errorCallback] {
            if (gate->done) {
                return;
            }
            gate->done = true;
            Updater::timer().clearEvent(gate->timerId);
            if (auto self = weak.lock()) {
                self->fetchRanking(callback, errorCallback);
            }
        };
        // The timer is armed before the registry is asked, so that `fire` finds a valid id to
        // clear even if the registry calls it immediately.
        gate->timerId = Updater::timer().addEventFromNow(FRIENDS_WAIT_MS, fire);
        FriendsManager::onFriendsLoaded(fire);
        return true;
    }
    if (callback) {
        callback();
    }
    return false;
}

// Asks for this player's ranking and, separately, has RankingManager load its own. With no user id
// neither happens and no callback runs.
void Player::fetchRanking(std::function<void()> callback, std::function<void()> errorCallback) {
    if (AMFUserId == 0) {
        return;
    }
    std::weak_ptr<Player> weak = weak_from_this();
    ServiceManager::call(
        "QBELL_SVC.getRanking", {AMFUserId},
        [weak, callback, errorCallback](const RemoteEvent& e) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            std::string text = replyText(e.data());
            Xml doc = parseXml(text);
            // The previous ranking is kept when the new text does not parse, as the field is
            // assigned only after this test.
            if (!doc) {
                Log::error("[Player::getRanking]", "the ranking reply is not XML");
                if (errorCallback) {
                    errorCallback();
                }
                return;
            }
            self->ranking = doc;
            std::string myId = std::to_string(self->AMFUserId);
            for (pugi::xpath_node row : doc->select_nodes("//WEEKLY_RANKING//FRIEND")) {
                // A difference already found is not overwritten, so the loop ends at once while
                // rankDiff holds one, from this reply or an earlier load. It is worked out again
                // only after something has set it back to 0.
                if (self->rankDiff != 0) {
                    break;
                }
                pugi::xml_node f = row.node();
                auto oldRank = attr(f, "OLD_RANK");
                if (std::string(f.attribute("USER_ID").value()) != myId || !oldRank) {
                    continue;
                }
                int o = rt::Value(rt::Value::stringToNumber(*oldRank)).toInt();
                int r = rt::Value(number(f, "RANK", 0)).toInt();
                if (o != r) {
                    // Positive when the rank number went down: an old rank of 8 and a new one of 5
                    // give 3. Equal ranks leave it at 0 and wake no listeners.
                    self->rankDiff = o - r;
                    updated().dispatch();
                }
            }
            Log::info("[Player::getRanking]", text);
            if (callback) {
                callback();
            }
        },
        [errorCallback](const RemoteEvent&) {
            if (errorCallback) {
                errorCallback();
            }
        },
        options(2));
    RankingManager::loadRanking();
}

// Only the local player with a user id can be renamed; otherwise it returns without calling back.
void Player::savePseudo(const std::string& newPseudo,
                        std::function<void(const rt::Value&)> callback,
                        ErrorCallback errorCallback) {
    Log::info("[Player::savePseudo]", newPseudo);
    if (!isMe() || AMFUserId == 0) {
        return;
    }
    // Compared with the visible name, not the stored one with the id in front. An unchanged name
    // is answered as a success without asking the server.
    if (newPseudo == pseudo()) {
        if (callback) {
            callback(rt::Value::object({{"result", true}}));
        }
        return;
    }
    std::weak_ptr<Player> weak = weak_from_this();
    ServiceManager::call(
        "QBELL_SVC.savePseudo", {AMFUserId, newPseudo},
        [weak, newPseudo, callback](const RemoteEvent& e) {
            auto self = weak.lock();
            if (self && e.data()["result"].toBoolean()) {
                // The id is put in front again because pseudo() removes its first occurrence.
                // Storing the bare name would let a name that contains the id's digits lose them.
                self->_pseudo = std::to_string(self->AMFUserId) + newPseudo;
                updated().dispatch();
            }
            // Runs for a refused name as well, so the caller has to read `result`; the error
            // callback is only for a failed request.
            if (callback) {
                callback(e.data());
            }
        },
        [errorCallback](const RemoteEvent& e) {
            if (errorCallback) {
                errorCallback(e.data());
            }
        },
        options(0));
}

// Sent without callbacks, so the caller learns nothing of the outcome and no field here, such as
// hasRatedVersion, changes.
void Player::rateApp(int rate, const rt::Value& comment, bool goToStore, bool dontAskAgain,
                     const rt::Value& origin) {
    if (!isMe() || AMFUserId == 0) {
        return;
    }
    Log::info("[Player::rateApp]", rate, comment, goToStore, dontAskAgain, origin);
    const IShellInfo& app = ShellInfo::get();
    ServiceManager::call(
        "QBELL_SVC.rateApp",
        {AMFUserId, app.version(), platformArg(), rate, comment, goToStore, dontAskAgain, origin},
        {}, {}, rt::Value::object({{"noFlashError", true}}));
}

// Puts the class-wide state back to its starting point, listeners included. Players still held
// elsewhere keep their own fields.
void Player::resetForTests() {
    auto& c = cls();
    c.me.reset();
    c.updated.removeAll();
    c.xpSteps.reset();
    c.lastRankingFetch.reset();
    getInfoLocked = false;
}

}  // namespace velto
