/*
 * These tests drive the local player through its server replies, both as XML handed straight to
 * `updateFromXML` and through the whole `getInfos` chain. The fixture queues calls on a fake HTTP
 * transport; a test answers them with `http.reply` or `http.fault`, then moves the manual clock by
 * frames so that replies, timers and retries take effect. Results are read back from the player,
 * from shared static services such as `Config` and `AdsAPI`, and from recorded lists of pushes and
 * reports. A call must have had its frame before it can be answered, which is why `frame()` stands
 * between a request and its reply.
 */
#include "classes/Player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "classes/NewsItem.h"
#include "classes/PlayerWorld.h"
#include "classes/push/IPushBackEnd.h"

namespace velto::test {
namespace {

// LEVEL2 holds the masculine and the feminine form, split by the "###" that the base fixture sets
// as plural separator. In PLAYER_LEVEL_NAME, $0 takes the pseudo and $1 the level name.
const char* const TEXTS = R"(<?xml version="1.0" encoding="utf-8"?><datas><texts>
<text id="N_TITLE" en="Come back"/>
<text id="N_MSG" en="Your credits are here"/>
<text id="LEVEL2" en="Rookie###Rookette"/>
<text id="PLAYER_LEVEL_NAME" en="$0 the $1"/>
</texts></datas>)";

// Several values are awkward on purpose: the pseudo starts with the user id 4242, FUID is empty,
// VIP_LEVEL is not a number, KEY_A comes twice, one notification has a message without a text, and
// another has an unknown title and broken JSON.
const char* const FULL_REPLY = R"(<GET_INFO OK="Y" KO_MSG="" ERROR_CODE="0">
<PLAYER_INFO PSEUDO="4242abc" FULLNAME="Ann Smith" GEO_LANGUAGE="fr" XP="120" XP_LVL="2"
 AVATAR='{"sexe":"F"}' SURVEY_URL="http://survey.test/q" SURVEY_ID="77" EMAIL="ann@mail.test"
 GENDER="Mr" COUNTRY="FR" FUID="" STATUS="2" HAS_RATED="Y" SAVE_PICS="wait,emotion_happy"
 RATING="12.5" OFFERS_ENABLED="Y" OFFERWALL_ENABLED="Y" VIDEOS_ENABLED="N" ADS_ENABLED="Y"
 PRIVATE_GAME_TOKENS="3" VIP_LEVEL="oops" NB_CREDITS="9" CAN_PLAY_FLG="N" ADMIN_FLG="N"/>
<PLAYER_INFO_STATS NB_GAMES="10" NB_GAMES_WON="4" NB_KO_GIVEN="2" NB_CORRECT_ANSWER="33"
 TOPICS="0,3,5" SKIP_LOGIN_PAGE="N"/>
<WEEKLY_RANKING><FRIEND USER_ID="4242" RANK="1" XP="50" REWARD="5"/></WEEKLY_RANKING>
<CONFIG><SET KEY="KEY_A" VALUE="1"/><SET KEY="KEY_A" VALUE="2"/><SET KEY="KEY_B" VALUE="x"/></CONFIG>
<LOCAL_NOTIFS>
 <NOTIF SECONDS="60" TITLE="N_TITLE" MESSAGE="N_MSG" ID="3" BUTTON="GO" EXTRA='{"k":1}'/>
 <NOTIF SECONDS="5" TITLE="N_TITLE" MESSAGE="NOT_A_TEXT" ID="4"/>
 <NOTIF SECONDS="9" TITLE="UNKNOWN_TITLE" MESSAGE="N_MSG" ID="5" EXTRA="{broken"/>
</LOCAL_NOTIFS>
</GET_INFO>)";

// Sent after the full reply, this shows which parts of a reply are handled even when the
// PLAYER_INFO node is absent.
const char* const NO_PLAYER_INFO = R"(<GET_INFO OK="Y">
<CONFIG><SET KEY="KEY_C" VALUE="3"/></CONFIG>
<LOCAL_NOTIFS><NOTIF SECONDS="1" TITLE="N_TITLE" MESSAGE="N_MSG" ID="8"/></LOCAL_NOTIFS>
</GET_INFO>)";

// XP is given without XP_LVL, so the test can tell a default level from one computed out of the
// experience.
const char* const NO_STATS =
    R"(<GET_INFO OK="Y"><PLAYER_INFO PSEUDO="4242zed" XP="300"/></GET_INFO>)";

// The helper returns a value, so it can only use EXPECT; gtest's ASSERT macros need a void
// function. In `updateFromXML(*xml(...))` the document is freed at the end of the statement, so
// whatever is read from the player later, such as `weeklyResult`, cannot rest on this document.
std::shared_ptr<pugi::xml_document> xml(const char* text) {
    auto doc = std::make_shared<pugi::xml_document>();
    EXPECT_TRUE(doc->load_string(text));
    return doc;
}

// Records what the profile asks of the local notifications.
class RecordingPush : public NullPushBackEnd {
  public:
    // Cancels and sends share one list, so a comparison also proves their order.
    std::vector<std::string> calls;

    void cancelLocalNotifications() override { calls.push_back("cancel"); }
    void sendLocalNotification(double delay, const std::string& title, const std::string& message,
                               int id, const std::optional<std::string>& button,
                               const rt::Value& extra) override {
        // One line per notification, as delay|title|message|id|button|extra. A missing button and
        // a null extra both print as "null", for example `9|UNKNOWN_TITLE|Your credits are
        // here|5|null|null`.
        calls.push_back(rt::Value(delay).toString() + "|" + title + "|" + message + "|" +
                        std::to_string(id) + "|" + button.value_or("null") + "|" + extra.toJson());
    }
};

class PlayerTest : public PlayerWorld {
  protected:
    // The base set-up must run first because it resets the texts, the configuration, the push
    // layer and the player, and would wipe what is set here. The recording back end is installed
    // before `PushAPI::setup()`, and the login comes last, on the fresh player.
    void SetUp() override {
        PlayerWorld::SetUp();
        Texts::processFile("player", TEXTS);
        Config::setValue("PUSH_NOTIFICATIONS", true);
        push = std::make_shared<RecordingPush>();
        PushBackEnd::install(push);
        PushAPI::setup();
        loggedIn();
    }
    // Shared with the push layer, which calls it while the tests read its list.
    std::shared_ptr<RecordingPush> push;
};

TEST_F(PlayerTest, FullProfileReplyFillsEveryField) {
    auto& me = Player::me();
    me->updateFromXML(*xml(FULL_REPLY));

    // Each row reads its value through a function, so nothing is evaluated until the loop below,
    // and a mismatch names the field instead of stopping the other rows.
    struct Case {
        const char* field;
        std::function<std::string()> read;
        const char* expected;
    };
    auto opt = [](const std::optional<std::string>& s) { return s.value_or("null"); };
    // Some rows show a rule rather than a copy. "4242abc" loses the user id and reads "abc"; the
    // avatar's "F" wins over the GENDER attribute "Mr"; "oops" becomes 0; a counter missing from
    // the stats node reads 0; TOPICS "0,3,5" becomes a list of numbers. CAN_PLAY_FLG ends up in
    // the configuration, not on the player.
    const Case cases[] = {
        {"_pseudo", [&] { return me->_pseudo; }, "4242abc"},
        {"pseudo", [&] { return me->pseudo(); }, "abc"},
        {"fullName", [&] { return me->fullName; }, "Ann Smith"},
        {"geoLang", [&] { return opt(me->geoLang); }, "fr"},
        {"xp", [&] { return std::to_string(me->xp); }, "120"},
        {"level", [&] { return std::to_string(me->level); }, "2"},
        {"avatarProps", [&] { return opt(me->avatarProps); }, R"({"sexe":"F"})"},
        {"_gender", [&] { return opt(me->_gender); }, "Mr"},
        {"gender (from the avatar)", [&] { return me->gender(); }, "F"},
        {"surveyUrl", [&] { return opt(me->surveyUrl); }, "http://survey.test/q"},
        {"surveyId", [&] { return std::to_string(me->surveyId); }, "77"},
        {"email", [&] { return opt(me->email); }, "ann@mail.test"},
        {"country", [&] { return opt(me->country); }, "FR"},
        {"fuid (empty is none)", [&] { return opt(me->fuid); }, "null"},
        {"hasRatedVersion", [&] { return std::string(me->hasRatedVersion ? "Y" : "N"); }, "Y"},
        {"savePics",
         [&] { return me->savePics ? (*me->savePics)[0] + "|" + (*me->savePics)[1] : "null"; },
         "wait|emotion_happy"},
        {"rating", [&] { return rt::Value(me->rating).toString(); }, "12.5"},
        {"offersEnabled", [&] { return std::string(me->offersEnabled ? "Y" : "N"); }, "Y"},
        {"nbPrivateGameTokens", [&] { return std::to_string(me->nbPrivateGameTokens); }, "3"},
        {"VIPLevel (not a number)", [&] { return std::to_string(me->VIPLevel); }, "0"},
        {"stats.nbGames", [&] { return me->stats["nbGames"].toString(); }, "10"},
        {"stats.nbKoGiven", [&] { return me->stats["nbKoGiven"].toString(); }, "2"},
        {"stats.nbPerfectKo (absent)", [&] { return me->stats["nbPerfectKo"].toString(); }, "0"},
        {"stats.topics", [&] { return me->stats["topics"].toJson(); }, "[0,3,5]"},
        {"weeklyResult", [&] { return std::string(me->weeklyResult->first_child().name()); },
         "WEEKLY_RANKING"},
        {"nbTokens (not from the profile)", [&] { return std::to_string(me->nbTokens); }, "0"},
        {"config CAN_PLAY", [] { return Config::getValue("CAN_PLAY").toString(); }, "N"},
        {"config rows, the later wins", [] { return Config::getValue("KEY_A").toString(); }, "2"},
        {"config KEY_B", [] { return Config::getValue("KEY_B").toString(); }, "x"},
        {"skipLoginPage", [] { return LocalStorage::getGlobalOption("skipLoginPage").toString(); },
         "false"},
        {"ads", [] { return std::string(AdsAPI::adsEnabled() ? "Y" : "N"); }, "Y"},
        {"offerwall", [] { return std::string(AdsAPI::offerwallEnabled() ? "Y" : "N"); }, "Y"},
        {"videos", [] { return std::string(AdsAPI::videosEnabled() ? "Y" : "N"); }, "N"},
        {"tracker nbGames", [] { return TrackerAPI::customParams()["nbGames"].toString(); }, "10"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.read(), c.expected) << c.field;
    }
    // Three notifications come in and two go out. Number 4 is dropped because its message has no
    // text, while number 5 keeps its unknown title as it stands and its unreadable extra becomes
    // null. The cancel comes first, since after the sends it would remove the new ones too.
    EXPECT_EQ(push->calls, (std::vector<std::string>{
                               "cancel", R"(60|Come back|Your credits are here|3|GO|{"k":1})",
                               "9|UNKNOWN_TITLE|Your credits are here|5|null|null"}));
}

TEST_F(PlayerTest, ReplyWithoutPlayerInfoStillAppliesConfigNotificationsAndAdsOff) {
    auto& me = Player::me();
    me->updateFromXML(*xml(FULL_REPLY));
    // Drops the pushes of the first reply, so the later comparison sees the second reply alone.
    push->calls.clear();
    me->updateFromXML(*xml(NO_PLAYER_INFO));
    // Without the node the player's own fields are left alone instead of being reset.
    EXPECT_EQ(me->pseudo(), "abc");
    EXPECT_EQ(me->stats["nbGames"].toNumber(), 10);
    EXPECT_EQ(Config::getValue("KEY_C").toString(), "3");
    EXPECT_EQ(push->calls, (std::vector<std::string>{
                               "cancel", "1|Come back|Your credits are here|8|null|null"}));
    // The first reply had turned ads and the offerwall on, so these two prove an active
    // switch-off. Videos were off already.
    EXPECT_FALSE(AdsAPI::adsEnabled());
    EXPECT_FALSE(AdsAPI::offerwallEnabled());
    EXPECT_FALSE(AdsAPI::videosEnabled());
}

TEST_F(PlayerTest, ReplyWithoutStatsKeepsTheCountersAndResetsAbsentAttributes) {
    auto& me = Player::me();
    me->updateFromXML(*xml(FULL_REPLY));
    me->updateFromXML(*xml(NO_STATS));
    // A missing stats node leaves the counters of the previous reply standing, unlike a missing
    // attribute of PLAYER_INFO.
    EXPECT_EQ(me->stats["nbGames"].toNumber(), 10);
    EXPECT_EQ(me->pseudo(), "zed");
    EXPECT_EQ(me->xp, 300);
    // An absent XP_LVL gives level 1. The level is not derived from XP here: 300 is past both
    // thresholds, 100 and 250, and would give 3.
    EXPECT_EQ(me->level, 1);
    EXPECT_FALSE(me->surveyUrl.has_value());
    // An absent avatar becomes an empty string, whereas an absent survey address or gender becomes
    // no value at all.
    EXPECT_EQ(me->avatarProps.value_or("null"), "");
    EXPECT_FALSE(me->_gender.has_value());
    // The full reply had stored false, so this value was written by the second reply.
    EXPECT_TRUE(LocalStorage::getGlobalOption("skipLoginPage").toBoolean());
}

TEST_F(PlayerTest, InfoReportKeyYieldsOneReportThreeSecondsLater) {
    const char* reply =
        R"(<GET_INFO OK="Y"><CONFIG><SET KEY="GET_INFO_REPORT" VALUE="PROFILE-CHECK"/></CONFIG></GET_INFO>)";
    Player::me()->updateFromXML(*xml(reply));
    // The key is taken out of the configuration while the reply is applied, so a later reply
    // without it cannot trigger the report again.
    EXPECT_FALSE(Config::exists("GET_INFO_REPORT"));
    // The clock moves in steps of 10 ms: at 2990 the report is still due, and the next 20 ms carry
    // it past 3000.
    advance(2990);
    EXPECT_TRUE(reports.empty());
    advance(20);
    EXPECT_EQ(reports, (std::vector<std::string>{"PROFILE-CHECK"}));
    // Another reply and a further five seconds leave the count at one, so the report is tied to
    // the key and not to each refresh.
    Player::me()->updateFromXML(*xml(NO_STATS));
    advance(5000);
    EXPECT_EQ(reports.size(), 1u);
}

// The base fixture sets the thresholds to "100,250": below 100 is level 1, from 100 level 2, from
// 250 level 3. A value equal to a threshold already belongs to the higher level.
TEST_F(PlayerTest, ExperienceDataByThreshold) {
    struct Case {
        double xp;
        int level;
        double xpPrev;
        // None at the top level, where no further threshold exists.
        std::optional<double> xpNext;
        // Share of the current level already covered, (xp - xpPrev) / (xpNext - xpPrev). For 120
        // that is (120 - 100) / (250 - 100) = 20 / 150.
        double delta;
    };
    const Case cases[] = {
        {0, 1, 0, 100, 0},
        {99, 1, 0, 100, 0.99},
        {100, 2, 100, 250, 0},
        {120, 2, 100, 250, 20.0 / 150},
        {250, 3, 250, std::nullopt, NAN},
        {400, 3, 250, std::nullopt, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xp);
        Player::XPData d = Player::getXPData(c.xp);
        EXPECT_EQ(d.level, c.level);
        EXPECT_EQ(d.xpPrev, c.xpPrev);
        EXPECT_EQ(d.xpNext, c.xpNext);
        if (c.xpNext) {
            EXPECT_DOUBLE_EQ(d.delta, c.delta);
            EXPECT_EQ(d.xpToNext, *c.xpNext - c.xp);
        } else {
            // NaN never equals itself, so the top level needs `isnan` in place of a comparison
            // with the table.
            EXPECT_TRUE(std::isnan(d.delta));
            EXPECT_TRUE(std::isnan(d.xpToNext));
        }
    }
    // The thresholds are read once for the run.
    Config::setValue("XP_STEPS", "1,2,3");
    // Under the new thresholds 400 would pass all three and give level 4, so 3 proves that the
    // earlier ones are still in use.
    EXPECT_EQ(Player::getXPData(400).level, 3);
}

TEST_F(PlayerTest, PseudoLosesTheUserIdDigitsWhereTheyFirstOccur) {
    auto p = Player::create(rt::Value::object({{"AMFUserId", 42}, {"pseudo", "42abc42"}}));
    // Only the first "42" goes: "42abc42" gives "abc42". The digits need not stand at the start,
    // as "x42y" shows below.
    EXPECT_EQ(p->pseudo(), "abc42");
    p->setPseudo("x42y");
    // The raw value stays whole in `_pseudo`; the digits are cut only when the name is read.
    EXPECT_EQ(p->_pseudo, "x42y");
    EXPECT_EQ(p->pseudo(), "xy");
    p->setPseudo("");
    EXPECT_EQ(p->pseudo(), "");
}

// An avatar without a "sexe" entry gets a random one, which has to be remembered, or the texts
// that depend on gender would change between reads.
TEST_F(PlayerTest, AvatarSexIsDrawnOnceSoTheGenderStaysPut) {
    auto p = Player::create(
        rt::Value::object({{"AMFUserId", 7}, {"avatarProps", R"({"style":1})"}, {"gender", "Mr"}}));
    std::string first = p->gender();
    EXPECT_TRUE(first == "F" || first == "M") << first;
    // A fresh draw at each read would differ within these reads but for one chance in 2^63.
    for (int read = 0; read < 63; ++read) {
        // ASSERT stops at the first differing read, so a broken draw does not print dozens of
        // failures.
        ASSERT_EQ(p->gender(), first) << "read " << read;
    }
    // The expected form follows the draw, since the test cannot know which of the two came out.
    EXPECT_EQ(Player::getLevelName(2, first), first == "F" ? "Rookette" : "Rookie");
    EXPECT_EQ(Player::getLevelName(2, "Mr"), "Rookie");
    // With no avatar left, the gender falls back to the one given at creation, and "Mr" selects
    // the masculine form.
    p->avatarProps = "";
    EXPECT_EQ(p->gender(), "Mr");
    // No pseudo was given, so $0 is empty and the text starts with a space.
    EXPECT_EQ(p->getFullLevelName(2), " the Rookie");
}

TEST_F(PlayerTest, ValuesCopyOntoMembersAndOnlyTheLocalPlayerNotifies) {
    int notified = 0;
    // The signal is static and shared by all players, so the listener would also hear the other
    // player if that one notified.
    Player::updated().add([&] { ++notified; });
    auto other = Player::create(rt::Value::object(
        {{"AMFUserId", 5}, {"userId", 7}, {"level", "3"}, {"mobile", true}, {"stats", 3}}));
    EXPECT_EQ(other->AMFUserId, 5);
    // The text "3" is converted to the number the member holds.
    EXPECT_EQ(other->level, 3);
    EXPECT_TRUE(other->mobile);
    // A plain number is refused for `stats`, which must stay an object because other code looks up
    // counters in it by name.
    EXPECT_TRUE(other->stats.isObject());
    EXPECT_EQ(notified, 0);
    // The same kind of change on the local player, id 4242, does notify, and once for the whole
    // set of values.
    Player::me()->updateProps(rt::Value::object({{"country", "BE"}}));
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(Player::me()->country.value_or(""), "BE");
}

const char* const SHORT_REPLY =
    R"(<GET_INFO OK="Y"><PLAYER_INFO PSEUDO="4242abc" XP="120" XP_LVL="2"/></GET_INFO>)";

// The refresh chain with the order of the replies as a parameter.
struct ReplyOrder {
    // Becomes the suffix of the test name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    // `getEvent` must stand before `getNews`, because the news call is only sent once the events
    // are answered.
    std::vector<std::string> order;
    // The signals and callbacks gathered by the time the last reply is in.
    std::vector<std::string> expected;
};

class PlayerRefreshTest : public PlayerTest, public ::testing::WithParamInterface<ReplyOrder> {
  protected:
    // Answers one pending call and runs a frame, so that a follow-up call is already on the
    // transport when this returns.
    void answer(const std::string& method) {
        if (method == "getTokens") {
            // Taken before the closing frame moves the clock by 10 ms, because the deadline is
            // counted from the moment of the reply.
            tokensAt = clock.now();
            http.reply("getTokens", rt::Value::object({{"tokens", 5},
                                                       {"coins", 7},
                                                       {"masters", 1},
                                                       {"riravi", 2},
                                                       {"dtNextToken", 60}}));
        } else if (method == "getFriends") {
            http.reply("getFriends", rt::Value::object({{"registered", rt::Value::array()}}));
        } else if (method == "getEvent") {
            // Event ids arrive as a number, as numeric text or inside an object, and all three
            // shapes must be found later by number.
            http.reply("getEvent", rt::Value::array({1, "7", rt::Value::object({{"id", 9}})}));
        } else if (method == "getNews") {
            // One item for each route: SCREEN goes to the news list, POPUP to the popups, and the
            // null entry and the unknown mode "X" land in neither.
            http.reply(
                "getNews",
                rt::Value::array(
                    {rt::Value::object(
                         {{"newsId", 1}, {"displayMode", "SCREEN"}, {"picture", "$SITE_URLn.png"}}),
                     rt::Value::object({{"newsId", 2}, {"displayMode", "POPUP"}}),
                     rt::Value::null(), rt::Value::object({{"newsId", 3}, {"displayMode", "X"}})}));
        }
        frame();
    }
    double tokensAt = 0;
};

TEST_P(PlayerRefreshTest, ChainEndsOnceWhateverTheOrderOfReplies) {
    Config::setValue("SITE_URL", "http://site.test/");
    std::vector<std::string> seen;
    // References and not copies, so they show what the lists hold after the replies.
    const std::vector<NewsItem>& screen = home->newsList;
    const std::vector<NewsItem>& popups = home->newsPopups;
    Player::updated().add([&] { seen.push_back("updated"); });
    int errors = 0;
    Player::me()->getInfos(
        [&](const Player::Xml& doc) {
            seen.push_back(std::string("callback ") +
                           doc->child("GET_INFO").attribute("OK").value());
        },
        [&](const rt::Value&) { ++errors; });
    frame();
    const auto& info = http.call("getInfo");
    EXPECT_EQ(rt::Value(info.args).toJson(), R"([4242,1,1,1,1,"FACEBOOK","1.3.300"])");
    EXPECT_EQ(info.authKey, "KEY-1");
    // The profile's answer sets off tokens, friends and events together. The caller hears nothing
    // yet, since events and news are still outstanding.
    http.reply("getInfo", SHORT_REPLY);
    frame();
    EXPECT_TRUE(http.hasCall("getTokens"));
    EXPECT_TRUE(http.hasCall("getFriends"));
    EXPECT_TRUE(http.hasCall("getEvent"));
    EXPECT_TRUE(seen.empty());
    for (const auto& m : GetParam().order) {
        answer(m);
        if (m == "getEvent") {
            EXPECT_TRUE(http.hasCall("getNews"));
        }
    }
    // The tokens bring an "updated" of their own whenever they arrive, and the end of the chain
    // brings the callback followed by another. Tokens first or between give updated, callback,
    // updated; tokens last give callback, updated, updated. The callback never comes twice.
    EXPECT_EQ(seen, GetParam().expected);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(Player::me()->nbTokens, 5);
    EXPECT_EQ(Player::me()->nbRiravi, 2);
    // The reply gives 60 seconds, kept as an absolute time in milliseconds: the moment of the
    // reply plus 60000.
    EXPECT_EQ(Player::me()->dtNextToken, tokensAt + 60000);
    EXPECT_TRUE(Player::me()->getEvent(1));
    EXPECT_TRUE(Player::me()->getEvent(7));
    EXPECT_TRUE(Player::me()->getEvent(9));
    EXPECT_FALSE(Player::me()->getEvent(2));
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0].picture, "http://site.test/n.png");
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].newsId.toInt(), 2);

    // With the events known, the next refresh ends with the profile and the friends stay.
    seen.clear();
    // No error callback is passed here, so it is optional.
    Player::me()->getInfos([&](const Player::Xml&) { seen.push_back("callback"); });
    frame();
    http.reply("getInfo", SHORT_REPLY);
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"callback", "updated"}));
    EXPECT_FALSE(http.hasCall("getEvent"));
    EXPECT_FALSE(http.hasCall("getFriends"));
}

// The generator names each case after its order of replies, instead of gtest's plain index.
INSTANTIATE_TEST_SUITE_P(
    Orders, PlayerRefreshTest,
    ::testing::Values(ReplyOrder{"TokensFirst",
                                 {"getTokens", "getFriends", "getEvent", "getNews"},
                                 {"updated", "callback Y", "updated"}},
                      ReplyOrder{"TokensLast",
                                 {"getEvent", "getNews", "getFriends", "getTokens"},
                                 {"callback Y", "updated", "updated"}},
                      ReplyOrder{"TokensBetween",
                                 {"getEvent", "getTokens", "getNews", "getFriends"},
                                 {"updated", "callback Y", "updated"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerTest, LockedOrAnonymousProfileSendsNothing) {
    int calls = 0;
    // The lock is a static flag, so it is released again before the stranger's request; otherwise
    // that case would pass because of the lock and not because of the missing user id.
    Player::getInfoLocked = true;
    Player::me()->getInfos([&](const Player::Xml&) { ++calls; },
                           [&](const rt::Value&) { ++calls; });
    Player::getInfoLocked = false;
    auto stranger = Player::create();
    stranger->getInfos([&](const Player::Xml&) { ++calls; }, [&](const rt::Value&) { ++calls; });
    // Ten frames give a wrongly queued call time to reach the transport. Neither callback runs, so
    // a caller must not wait for one here.
    advance(100);
    EXPECT_TRUE(http.pending.empty());
    EXPECT_EQ(calls, 0);
}

TEST_F(PlayerTest, FailedEventsStillEndAsOneSuccess) {
    std::vector<std::string> seen;
    Player::me()->getInfos([&](const Player::Xml&) { seen.push_back("callback"); },
                           [&](const rt::Value&) { seen.push_back("error"); });
    frame();
    http.reply("getInfo", SHORT_REPLY);
    frame();
    // Each fault is followed by two seconds in which the call is sent again. After the third, the
    // chain gives up, files one report and goes on to the news.
    for (int attempt = 0; attempt < 3; ++attempt) {
        http.fault("getEvent", "DB_DOWN");
        advance(2000);
    }
    EXPECT_EQ(reports, (std::vector<std::string>{"AMF-getEvent-DB_DOWN"}));
    http.reply("getNews", rt::Value::array());
    frame();
    // The callback runs although the events failed and `getFriends` was never answered, so neither
    // can hold up the refresh.
    EXPECT_EQ(seen, (std::vector<std::string>{"callback"}));
    // No value means "not loaded", which differs from a loaded but empty set: only the former
    // makes the next refresh ask again.
    EXPECT_FALSE(Player::me()->events.has_value());
    // Events still unknown: the next refresh asks for them again.
    Player::me()->getInfos();
    frame();
    http.reply("getInfo", SHORT_REPLY);
    frame();
    EXPECT_TRUE(http.hasCall("getEvent"));
}

TEST_F(PlayerTest, ProfileFailureReachesTheErrorCallbackOnly) {
    std::vector<std::string> seen;
    Player::me()->getInfos(
        [&](const Player::Xml&) { seen.push_back("callback"); },
        [&](const rt::Value& e) { seen.push_back("error " + e["code"].toString()); });
    frame();
    // Unreadable XML counts as a failed call and reaches the caller as an error with a code, and
    // the rest of the chain is not started.
    http.reply("getInfo", "not xml <");
    frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"error INVALID_REPLY"}));
    EXPECT_FALSE(http.hasCall("getFriends"));
}

TEST_F(PlayerTest, DebugModeWithoutAdministratorFlagLocksTheInterface) {
    Config::setDEBUG(true);
    // The check needs this setting together with debug mode and an ADMIN_FLG of "N". The result is
    // debug mode switched off, one lock and one report.
    Config::setValue("CHECK_ADMIN_FLAG", true);
    Player::me()->getInfos();
    frame();
    http.reply("getInfo", R"(<GET_INFO OK="N"><PLAYER_INFO ADMIN_FLG="N"/></GET_INFO>)");
    frame();
    EXPECT_FALSE(Config::DEBUG());
    EXPECT_EQ(count("lock"), 1);
    EXPECT_EQ(reports, (std::vector<std::string>{"UNEXPECTED-DEBUG-MODE"}));
    // OK "N": no friends load.
    EXPECT_FALSE(http.hasCall("getFriends"));
}

TEST_F(PlayerTest, EventsBurnOnceAndOnlyOnceLoaded) {
    // Gives the event's name its number, so that name and number below mean the same event.
    Config::setValue("EVENT_INTRO_WATCHED", 12);
    Player::me()->burnEvent("EVENT_INTRO_WATCHED");
    frame();
    // Nothing may be sent while the events are unknown, because it cannot be told whether this one
    // was burnt before.
    EXPECT_FALSE(http.hasCall("burnEvent"));
    // An empty set stands for "loaded, none burnt yet".
    Player::me()->events.emplace();
    int notified = 0;
    Player::updated().add([&] { ++notified; });
    Player::me()->burnEvent("EVENT_INTRO_WATCHED");
    // Already burnt through its name a line earlier, so this neither calls nor notifies.
    Player::me()->burnEvent(12);
    // The false keeps the burn local: 13 is marked and listeners are told, but the server is not.
    // That makes one call and two notifications.
    Player::me()->burnEvent(13, false);
    frame();
    EXPECT_EQ(http.countCalls("burnEvent"), 1);
    EXPECT_EQ(rt::Value(http.call("burnEvent").args).toJson(), "[4242,12]");
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(Player::me()->getEvent(13));
    EXPECT_TRUE(Player::me()->getEvent("EVENT_INTRO_WATCHED"));
}

TEST_F(PlayerTest, PseudoSavedOnlyWhenItChanges) {
    Player::me()->setPseudo("4242abc");
    std::vector<std::string> replies;
    auto keep = [&](const rt::Value& r) { replies.push_back(r.toJson()); };
    // Compared with the displayed name, not the raw "4242abc", so this is no change and the caller
    // gets a success at once, without a call.
    Player::me()->savePseudo("abc", keep);
    EXPECT_EQ(replies, (std::vector<std::string>{R"({"result":true})"}));
    Player::me()->savePseudo("zoe", keep);
    frame();
    EXPECT_EQ(rt::Value(http.call("savePseudo").args).toJson(), R"([4242,"zoe"])");
    http.reply("savePseudo",
               rt::Value::object({{"result", false}, {"error", "PSEUDO_ALREADY_TAKEN"}}));
    // A refused name leaves the old one in place, and the caller still receives the server's
    // answer.
    EXPECT_EQ(Player::me()->pseudo(), "abc");
    Player::me()->savePseudo("zoe", keep);
    frame();
    http.reply("savePseudo", rt::Value::object({{"result", true}, {"error", "OK"}}));
    // On success the user id is put back in front, which keeps the raw form that the server's
    // profile uses.
    EXPECT_EQ(Player::me()->_pseudo, "4242zoe");
    EXPECT_EQ(replies.size(), 3u);
}

// The rows sit one level deeper than in the second ranking, so the player's own row has to be
// found at either depth. Its rise is OLD_RANK minus RANK, 5 - 2 = 3.
const char* const RANKING_5_TO_2 = R"(<R><WEEKLY_RANKING><G>
<FRIEND USER_ID="1" RANK="1" OLD_RANK="3"/><FRIEND USER_ID="4242" RANK="2" OLD_RANK="5"/>
</G></WEEKLY_RANKING></R>)";
const char* const RANKING_4_TO_2 =
    R"(<R><WEEKLY_RANKING><FRIEND USER_ID="4242" RANK="2" OLD_RANK="4"/></WEEKLY_RANKING></R>)";

TEST_F(PlayerTest, RankingWaitsForFriendsThenServesTheCacheForThirtySeconds) {
    int done = 0;
    // True means that the answer comes later, false that the cache has served it and the callback
    // has already run.
    EXPECT_TRUE(Player::me()->getRanking([&] { ++done; }));
    frame();
    EXPECT_FALSE(http.hasCall("getRanking"));
    FriendsManager::loadFriendsFromAMF();
    frame();
    http.reply("getFriends", rt::Value::object());
    frame();
    EXPECT_TRUE(http.hasCall("getGeneralRanking"));
    http.reply("getRanking", RANKING_5_TO_2);
    EXPECT_EQ(Player::me()->rankDiff, 3);
    EXPECT_EQ(done, 1);

    // Fresh: answered at once, no call.
    advance(29000);
    // The cache is 29 seconds old, still under the limit of thirty. A further 1100 ms make it
    // stale.
    EXPECT_FALSE(Player::me()->getRanking([&] { ++done; }));
    EXPECT_EQ(done, 2);
    // Stale, on the frame clock.
    advance(1100);
    EXPECT_TRUE(Player::me()->getRanking([&] { ++done; }));
    frame();
    http.reply("getRanking", RANKING_4_TO_2);
    // The second ranking alone would give 4 - 2 = 2; the first rise is kept.
    EXPECT_EQ(Player::me()->rankDiff, 3);
    EXPECT_EQ(done, 3);
    // The second argument forces a fetch although the cache was filled a moment ago.
    EXPECT_TRUE(Player::me()->getRanking([&] { ++done; }, true));
    frame();
    EXPECT_TRUE(http.hasCall("getRanking"));
}

TEST_F(PlayerTest, RankingDoesNotWaitForEverOnAFriendsListThatNeverLoads) {
    // Holds back the friends load, so that only the time limit can release the ranking.
    SocialAPI::friendsAsyncDone = false;
    FriendsManager::loadFriendsFromAMF();
    int done = 0;
    int failed = 0;
    Player::me()->getRanking([&] { ++done; }, false, [&] { ++failed; });
    // Stops 20 ms short of the limit, and the next 30 ms end 10 ms past it.
    advance(Player::FRIENDS_WAIT_MS - 20);
    EXPECT_FALSE(http.hasCall("getRanking"));
    advance(30);
    ASSERT_TRUE(http.hasCall("getRanking"));
    http.fault("getRanking", "BROKEN");
    advance(2000);
    http.fault("getRanking", "BROKEN");
    advance(2000);
    http.fault("getRanking", "BROKEN");
    // The failure callback waits for the last of three failed tries and then runs once; the
    // success callback stays silent.
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(done, 0);
    // The friends arriving later start no second fetch.
    FriendsManager::loadFriendsFromAMF(true);
    frame();
    http.reply("getFriends", rt::Value::object());
    frame();
    // The wait had already ended by time-out, so the late friends list must not release it a
    // second time.
    EXPECT_FALSE(http.hasCall("getRanking"));
}

}  // namespace
}  // namespace velto::test
