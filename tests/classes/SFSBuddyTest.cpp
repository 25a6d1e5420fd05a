/*
 * Runs the buddy connection over real local sockets against a small scripted server, with time
 * under manual control. The server handler in SetUp records each login and answers it as
 * loginAnswer says, and keeps the '%' messages in sent. A test calls connect() or loggedIn(), lets
 * run() carry bytes both ways until a condition holds, and uses advance() to fire timers. What the
 * client reports comes back through failures and notices. The client, configuration, storage and
 * player are static state, so they are reset before and after each test.
 */
#include "classes/SFSBuddy.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "classes/GameMode.h"
#include "classes/LiveGame.h"
#include "classes/Player.h"
#include "classes/social/FriendsManager.h"
#include "classes/tracker/TrackerAPI.h"
#include "platform/core/Clock.h"
#include "platform/store/PersistentStore.h"
#include "support/FakeGameConnection.h"
#include "support/RealtimePeer.h"
#include "support/RecordingServices.h"
#include "support/WayInRecorder.h"
#include "utils/Config.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {
namespace {

namespace fs = std::filesystem;
using testsupport::RealtimePeer;

class SFSBuddyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so it needs a writable buffer; afterwards the same
        // string holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "sfsbuddy-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        rt::PersistentStore::setDataFolder(root);
        // The store is closed before setup so that it opens again in this test's own folder and
        // not with data from an earlier test.
        LocalStorage::close();
        LocalStorage::setup("VELTO");
        LocalStorage::setCurrentUserId(1234);
        LocalStorage::setGlobalOption("authKey", "0123456789abcdef");
        Updater::reset();
        Updater::init({}, false);
        Config::reset();
        Log::reset();
        SFSBuddy::reset();
        FriendsManager::resetForTests();
        GameMode::reset();
        services.install();
        // The private-game chooser is where a challenge without a game leads.
        WayInPopups::install(std::make_shared<test::WayInRecorder>(wayIn));
        Config::setValue("CAN_PLAY", true);
        Config::setValue("PRIVATE_GAMES", true);
        // 77 and 78 are known friends, so notices about them can carry a pseudo such as Buddy77.
        // Other ids used below have none, and their notices show null.
        for (int id : {77, 78}) {
            FriendsManager::addFriend(rt::Value::object(
                {{"userId", id}, {"pseudo", "Buddy" + std::to_string(id)}, {"isBuddy", true}}));
        }
        auto me = Player::create();
        me->AMFUserId = 1234;
        // The raw pseudo starts with the user id, which pseudo() strips to give Bob. The login
        // sends the raw form.
        me->_pseudo = "1234Bob";
        Player::setMe(me);
        ASSERT_EQ(me->pseudo(), "Bob");
        Config::setValue("SFS_BUDDY_ENABLED", "true");
        Config::setValue("SFS_BUDDY_HOST", "127.0.0.1");
        Config::setValue("SFS_BUDDY_PORT", server.port());
        SFSBuddy::onConnectionFailed().add([this] { ++failures; });
        // One notice becomes one line of id, pseudo, type and params, for example "77 Buddy77
        // REQUEST_CONFIRM []".
        SFSBuddy::onUserMessageReceived().add([this](double id, const rt::Value& pseudo,
                                                     const std::string& type, const rt::Value& p) {
            notices.push_back(rt::Value::numberToString(id) + " " + pseudo.toString() + " " + type +
                              " " + p.toJson());
        });
        server.onMessage = [this](std::size_t c, const std::string& m) {
            pugi::xml_document doc;
            if (m.find("action='login'") != std::string::npos && doc.load_string(m.c_str())) {
                auto l = doc.child("msg").child("body").child("login");
                std::string name, pass;
                // The text of an element may be spread over several text or CDATA nodes, so all of
                // them are joined.
                for (auto n : l.child("nick").children())
                    name += n.value();
                for (auto n : l.child("pword").children())
                    pass += n.value();
                logins.push_back(name + " " + pass);
                // There are three ways to answer: "ok" accepts, an empty string stays silent so
                // that the login times out, and any other text goes back as the reason of a
                // refusal sent as an extension message.
                if (loginAnswer == "ok") {
                    server.sendMessage(c,
                                       "<msg t='sys'><body action='logOK' r='0'><login id='1' "
                                       "mod='0' n='x' /></body></msg>");
                } else if (!loginAnswer.empty()) {
                    server.sendMessage(c, "%xt%qbell%logKO%-1%" + loginAnswer + "%");
                }
            } else if (m[0] == '%') {
                sent.push_back(m);
            }
        };
    }

    void TearDown() override {
        // The live game goes first, while the services and the player it may use are still in
        // place. The folder is removed last, once the store is closed.
        game.reset();
        SFSBuddy::reset();
        GameMode::reset();
        test::RecordingServices::uninstall();
        FriendsManager::resetForTests();
        TrackerAPI::reset();
        Player::resetForTests();
        Updater::reset();
        Config::reset();
        LocalStorage::close();
        rt::PersistentStore::setDataFolder("");
        fs::remove_all(root);
    }

    // Without a condition this pumps 30 rounds and returns true, which gives something unwanted
    // the time to show up. With one, it returns whether the condition was met. The client is
    // tested for null because none exists before a connection is made.
    bool run(const std::function<bool()>& done = {}) {
        auto pumpAll = [this] {
            if (SFSBuddy::client())
                SFSBuddy::client()->pump();
            server.pump();
        };
        if (!done) {
            for (int i = 0; i < 30; ++i)
                pumpAll();
            return true;
        }
        return testsupport::pumpUntil(done, pumpAll, [this] {
            // The descriptors are gathered again at each call, since a reconnection can replace
            // the client's socket.
            auto f = server.fds();
            if (SFSBuddy::client())
                f.push_back(SFSBuddy::client()->nativeHandle());
            return f;
        });
    }

    // Moving the clock fires nothing by itself; the timers that are due run in Updater::update().
    void advance(double ms) {
        clock.advance(ms);
        Updater::update();
    }

    void loggedIn() {
        SFSBuddy::connect();
        ASSERT_TRUE(run([] { return SFSBuddy::loggedIn(); }));
        // The request for the buddy list follows the login. It is awaited and dropped here so that
        // tests can count what they send from zero.
        ASSERT_TRUE(run([this] { return !sent.empty(); }));
        sent.clear();
    }

    std::string root;
    rt::ScopedManualClock clock;
    RealtimePeer server;
    std::string loginAnswer = "ok";
    std::vector<std::string> logins;
    std::vector<std::string> sent;
    std::vector<std::string> notices;
    test::RecordingServices services;
    std::vector<std::string> wayIn;
    test::FakeGameConnection conn;
    // Declared after conn, on which it is built, so that it is destroyed before it.
    std::unique_ptr<LiveGame> game;
    int failures = 0;

    // The ids of the message popups opened, in order.
    std::vector<std::string> popups() const {
        std::vector<std::string> ids;
        for (const auto& m : services.messages) {
            ids.push_back(m.popupId);
        }
        return ids;
    }
    // A live game under way, private under that code when it has one.
    void playing(const std::string& code, const std::string& playlistLbl) {
        // The previous game is destroyed before the shared connection joins a room again, so that
        // only the new one sees what follows.
        game.reset();
        conn.joinRoom();
        game = std::make_unique<LiveGame>(GameData(), conn);
        rt::Value init =
            rt::Value::object({{"gameId", 5}, {"playlistId", "P1"}, {"playlistLbl", playlistLbl}});
        // A public game has no privateId at all, and gameCode() is then the empty string.
        if (!code.empty()) {
            init.set("privateId", code);
        }
        conn.receive("initGame", init);
        ASSERT_EQ(game->gameCode(), code);
    }
    // Friends marked as buddies until there are that many.
    static void buddiesUpTo(int count) {
        // Ids from 1000 up stay clear of 77, 78 and 99. The two friends of SetUp already count, so
        // a target of 50 adds 48, with ids 1000 to 1047.
        for (int id = 1000; FriendsManager::getNbBuddies() < count; ++id) {
            FriendsManager::addFriend(
                rt::Value::object({{"userId", id}, {"pseudo", "F"}, {"isBuddy", true}}));
        }
    }
};

TEST_F(SFSBuddyTest, LogsInWithTheNameAsPasswordAndAsksForTheList) {
    int changes = 0;
    SFSBuddy::onConnectionChanged().add([&] { ++changes; });
    SFSBuddy::connect();
    ASSERT_TRUE(run([] { return SFSBuddy::loggedIn(); }));
    ASSERT_TRUE(run([this] { return !sent.empty(); }));
    // The login name is the user id, the separator and the raw pseudo. The password is a JSON text
    // that repeats this name and adds the stored authKey.
    EXPECT_EQ(logins, std::vector<std::string>{R"(1234#$$#1234Bob {"password":"1234#$$#1234Bob",)"
                                               R"("authKey":"0123456789abcdef"})"});
    EXPECT_EQ(sent, std::vector<std::string>{"%xt%qbell%user%-1%getBuddies%"});
    EXPECT_EQ(changes, 1);
    // A logged-in connection that stays quiet sends a keep-alive message. The single jump of 100 s
    // yields just one.
    advance(100000);
    ASSERT_TRUE(run([this] { return sent.size() == 2; }));
    EXPECT_EQ(sent[1], "%xt%qbell%user%-1%alive%");
}

TEST_F(SFSBuddyTest, DisabledOrWithoutPlayerNothingConnects) {
    Config::setValue("SFS_BUDDY_ENABLED", "false");
    SFSBuddy::connect();
    EXPECT_EQ(SFSBuddy::client(), nullptr);
    Config::setValue("SFS_BUDDY_ENABLED", "true");
    Player::me()->_pseudo = "";
    SFSBuddy::connect();
    // These rounds would let a connection made too early reach the server.
    run();
    EXPECT_EQ(server.clientCount(), 0u);
    // The profile arrives with the pseudo: the connection waited for it.
    Player::me()->updateProps(rt::Value::object({{"pseudo", "1234Bob"}}), true);
    ASSERT_EQ(Player::me()->pseudo(), "Bob");
    ASSERT_TRUE(run([] { return SFSBuddy::loggedIn(); }));
}

TEST_F(SFSBuddyTest, FailuresBackOffUpToAMinute) {
    Config::setValue("SFS_BUDDY_PORT", testsupport::refusedPort());
    SFSBuddy::connect();
    ASSERT_TRUE(run([this] { return failures == 1; }));
    for (int n = 1; n <= 7; ++n) {
        // After failure n the wait is n times 10 s, capped at 60 s: 10000 ms for n = 1, then 60000
        // for both n = 6 and n = 7. Each wait is checked 1 ms before its end and at its end.
        double wait = 10000.0 * std::min(n, 6);
        advance(wait - 1);
        run();
        ASSERT_EQ(failures, n) << n;
        advance(1);
        ASSERT_TRUE(run([&] { return failures == n + 1; })) << n;
    }
    // The first failure plus the seven of the loop.
    EXPECT_EQ(SFSBuddy::connectionFails(), 8);
}

TEST_F(SFSBuddyTest, LostConnectionAfterLoginReconnectsAtOnce) {
    loggedIn();
    server.closeClient(0);
    ASSERT_TRUE(run([this] { return failures == 1; }));
    // The loss is reported to listeners, but the successful login had cleared the count. The retry
    // is therefore due at once, and advance(0) is enough to run it.
    EXPECT_EQ(SFSBuddy::connectionFails(), 0);
    advance(0);
    ASSERT_TRUE(run([this] { return logins.size() == 2; }));
}

TEST_F(SFSBuddyTest, NameTakenAsksOnceThenTakesOverWithTheConfiguredWord) {
    loginAnswer = "This user name is already taken.";
    SFSBuddy::connect();
    ASSERT_TRUE(run([this] { return failures == 1; }));
    EXPECT_FALSE(SFSBuddy::loggedIn());
    EXPECT_EQ(notices, std::vector<std::string>{"0 null USERNAME_ALREADY_TAKEN null"});
    // The retry after 10 s is refused for the same reason, yet the player is not told a second
    // time.
    advance(10000);
    ASSERT_TRUE(run([this] { return failures == 2; }));
    EXPECT_EQ(notices.size(), 1u);

    Config::setValue("SFS_BUDDY_TAKEOVER_WORD", "takeItNow");
    // With takeOver set, the configured word replaces the name as password; the login name and the
    // authKey stay the same.
    SFSBuddy::takeOver = true;
    loginAnswer = "ok";
    SFSBuddy::connect();
    ASSERT_TRUE(run([] { return SFSBuddy::loggedIn(); }));
    EXPECT_EQ(logins.back(),
              R"(1234#$$#1234Bob {"password":"takeItNow","authKey":"0123456789abcdef"})");
}

TEST_F(SFSBuddyTest, RefusedOrUnansweredLoginIsAFailure) {
    loginAnswer = "";
    SFSBuddy::connect();
    ASSERT_TRUE(run([this] { return !logins.empty(); }));
    // A login left without answer has 10 s. At 9999 ms nothing has happened; at 10000 it counts as
    // a failure and the connection is closed.
    advance(9999);
    EXPECT_EQ(failures, 0);
    advance(1);
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(SFSBuddy::loggedIn());
    EXPECT_FALSE(SFSBuddy::isConnected());

    // A refused login through the client's own login event.
    server.onMessage = [this](std::size_t c, const std::string& m) {
        if (m.find("action='login'") != std::string::npos) {
            server.sendMessage(c,
                               "<msg t='sys'><body action='logKO' r='0'><login e='banned' "
                               "/></body></msg>");
        }
    };
    // One failure so far, so the next attempt comes after 10 s and meets the handler above.
    advance(10000);
    ASSERT_TRUE(run([this] { return failures == 2; }));
    EXPECT_FALSE(SFSBuddy::loggedIn());
}

TEST_F(SFSBuddyTest, BuddyListStatusesAndConfirmedRequests) {
    // The stored list is what the server's list is compared with. Only 77 is new, so only 77 gives
    // a confirmation.
    LocalStorage::setUserOption("buddyList", rt::Value::array({10, 11}));
    loggedIn();
    int updates = 0;
    std::vector<std::string> actions;
    SFSBuddy::onFriendListUpdated().add([&] { ++updates; });
    SFSBuddy::onFriendActionReceived().add([&](double id, const std::string& a, const rt::Value&) {
        actions.push_back(rt::Value::numberToString(id) + " " + a);
    });
    server.sendMessage(
        R"({"t":"xt","b":{"o":{"_cmd":"setBuddies","params":{"friendIdAr":[{"id":10,"status":"waiting"},{"id":11,"status":"playing_2"},{"id":77,"status":""}]}}}})");
    ASSERT_TRUE(run([&] { return updates == 1; }));
    // The level follows from the status: "waiting" gives 0, "playing_2" gives 2, and an empty
    // status gives 99. Further down "playing_0" gives 4, and a buddy who leaves goes back to 99.
    EXPECT_EQ(SFSBuddy::buddies()[10].lvl, 0);
    EXPECT_EQ(SFSBuddy::buddies()[11].lvl, 2);
    EXPECT_EQ(SFSBuddy::buddies()[77].lvl, 99);
    EXPECT_EQ(notices, std::vector<std::string>{"77 Buddy77 REQUEST_CONFIRM []"});
    EXPECT_EQ(LocalStorage::getUserOption("buddyList").toJson(), "[10,11,77]");

    server.sendMessage("%xt%qbell%friendDiscon%-1%10%");
    server.sendMessage("%xt%qbell%friendConn%-1%11%");
    server.sendMessage(
        R"({"t":"xt","b":{"o":{"_cmd":"friendAction","params":{"action":"setStatus","senderId":77,"params":"playing_0"}}}})");
    server.sendMessage(
        R"({"t":"xt","b":{"o":{"_cmd":"friendAction","params":{"action":"wave","senderId":77,"params":null}}}})");
    // Messages on one connection arrive in order, so once the last one has produced its action all
    // four have been handled. The disconnection and the status change update the buddy without
    // raising an action.
    ASSERT_TRUE(run([&] { return actions.size() == 2; }));
    EXPECT_FALSE(SFSBuddy::buddies()[10].status);
    EXPECT_EQ(SFSBuddy::buddies()[10].lvl, 99);
    EXPECT_EQ(SFSBuddy::buddies()[11].status, std::optional<std::string>("waiting"));
    EXPECT_EQ(SFSBuddy::buddies()[77].lvl, 4);
    EXPECT_EQ(actions, (std::vector<std::string>{"11 CONNECTED", "77 WAVE"}));
}

TEST_F(SFSBuddyTest, ListsFarLongerThanTheStoredOneConfirmNothing) {
    // Five ids are new against a single stored one. The known friend 77 is among them, and even it
    // must not be announced as a confirmation.
    LocalStorage::setUserOption("buddyList", rt::Value::array({1}));
    loggedIn();
    server.sendMessage(
        R"({"t":"xt","b":{"o":{"_cmd":"setBuddies","params":{"friendIdAr":[{"id":1},{"id":2},{"id":3},{"id":4},{"id":5},{"id":77}]}}}})");
    // The new list is stored all the same, which also shows that the message has been handled.
    ASSERT_TRUE(run([] { return LocalStorage::getUserOption("buddyList").size() == 6; }));
    EXPECT_TRUE(notices.empty());
}

TEST_F(SFSBuddyTest, MessagesKeepTheirFieldsWhateverTheyHold) {
    loggedIn();
    ASSERT_TRUE(
        SFSBuddy::sendMessage(77, "INVITE", {rt::Value("AB12"), rt::Value("100% rock|pop")}));
    // A status holding the separator is refused and nothing is sent, hence the single message
    // counted below.
    EXPECT_FALSE(SFSBuddy::setStatus("play%ing"));
    ASSERT_TRUE(run([this] { return !sent.empty(); }));
    ASSERT_EQ(sent.size(), 1u);
    // The receiving side splits on the separator: the fields stay four.
    std::string m = sent[0];
    std::vector<std::string> fields;
    // Starting at 1 skips the leading separator; each turn then takes the text up to the next one.
    std::size_t pos = 1;
    while (pos < m.size()) {
        auto at = m.find('%', pos);
        fields.push_back(m.substr(pos, at - pos));
        pos = at + 1;
    }
    // The eight fields are xt, qbell, user, -1, the command, the receiver, the type and the
    // params. A bare '%' from "100% rock" would have made a ninth, so it has to travel escaped and
    // come back when the JSON is parsed.
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[4], "sendUserMsg");
    EXPECT_EQ(fields[5], "77");
    EXPECT_EQ(fields[6], "INVITE");
    EXPECT_EQ(rt::Value::parseJson(fields[7])->toJson(), R"(["AB12","100% rock|pop"])");

    // A pseudo holding the separator arrives split; type and params stay in place.
    server.sendMessage(R"(%xt%qbell%userMsg%-1%88%Bo%b%INVITE%["X1","pl"]%)");
    ASSERT_TRUE(run([this] { return !notices.empty(); }));
    EXPECT_EQ(notices.back(), R"(88 Bo%b INVITE ["X1","pl"])");
}

TEST_F(SFSBuddyTest, PingMeasuresTheRoundTripOnlyWhenLoggedIn) {
    EXPECT_FALSE(SFSBuddy::ping());
    loggedIn();
    std::vector<double> trips;
    SFSBuddy::onPingComplete().add([&](double ms) { trips.push_back(ms); });
    ASSERT_TRUE(SFSBuddy::ping());
    ASSERT_TRUE(run([this] { return !sent.empty(); }));
    // The ping carries the sending time in whole milliseconds and the server echoes it, so the
    // trip is the clock at the pong minus that number. The clock is moved without running timers,
    // which keeps other messages out.
    std::string t = rt::Value::numberToString(std::floor(clock.now()));
    EXPECT_EQ(sent[0], "%xt%qbell%user%-1%ping%" + t + "%");
    clock.advance(85);
    server.sendMessage("%xt%qbell%pong%-1%" + t + "%");
    ASSERT_TRUE(run([&] { return !trips.empty(); }));
    EXPECT_EQ(trips[0], 85);
}

TEST_F(SFSBuddyTest, AddingIsCappedByTheBuddyLimit) {
    loggedIn();
    Config::setValue("MAX_BUDDIES", 50);
    buddiesUpTo(50);
    EXPECT_FALSE(SFSBuddy::addBuddy(99, true));
    EXPECT_EQ(popups(), std::vector<std::string>{"popup_max_buddies"});
    // A limit of 0 means no limit, so the same request passes with 50 buddies already there.
    Config::setValue("MAX_BUDDIES", 0);
    EXPECT_TRUE(SFSBuddy::addBuddy(99, true));
    EXPECT_TRUE(SFSBuddy::buddies()[99].invited);
    EXPECT_EQ(notices, std::vector<std::string>{"99 null REQUEST_SENT null"});
    ASSERT_TRUE(run([this] { return !sent.empty(); }));
    EXPECT_EQ(sent, std::vector<std::string>{"%xt%qbell%user%-1%buddyAdd%99%"});
}

TEST_F(SFSBuddyTest, StatusesClearChallengesAndSendPendingInvitations) {
    loggedIn();
    // No game is under way, so there is nothing to invite to: the call returns false and the
    // private-game chooser opens.
    EXPECT_FALSE(SFSBuddy::challengeBuddy(77, "", "pl"));
    EXPECT_EQ(wayIn, std::vector<std::string>{"all:private"});
    SFSBuddy::getBuddy(78).challenged = true;
    EXPECT_TRUE(SFSBuddy::setStatus("waiting"));
    EXPECT_FALSE(SFSBuddy::buddies()[77].challenged);
    EXPECT_FALSE(SFSBuddy::lastOpponents());

    SFSBuddy::getBuddy(77).challenged = true;
    playing("CODE9", "Rock");
    // Going into a private game sends its code and playlist to each challenged buddy and clears
    // the flag. The invitation leaves before the status, so sent holds the earlier "waiting", then
    // the invitation, then "playing_0".
    EXPECT_TRUE(SFSBuddy::setStatus("playing_0"));
    EXPECT_FALSE(SFSBuddy::buddies()[77].challenged);
    ASSERT_TRUE(run([this] { return sent.size() == 3; }));
    EXPECT_EQ(sent[1], R"(%xt%qbell%user%-1%sendUserMsg%77%INVITE%["CODE9","Rock"]%)");
    EXPECT_EQ(sent[2], "%xt%qbell%user%-1%setStatus%playing_0%");

    // A public game (no code) only clears the flags.
    playing("", "Rock");
    SFSBuddy::getBuddy(77).challenged = true;
    SFSBuddy::setStatus("playing_0");
    ASSERT_TRUE(run([this] { return sent.size() == 4; }));
    // Extra rounds, so that an invitation sent late would still be counted.
    run();
    EXPECT_EQ(sent.size(), 4u);
    EXPECT_FALSE(SFSBuddy::buddies()[77].challenged);
}

}  // namespace
}  // namespace velto

namespace velto {
namespace {

// A buddy server that takes every login and then closes: the first drop comes back at once,
// the next ones wait longer each time, whatever the login said (the manual clock moves only
// while no connection is under way).
TEST_F(SFSBuddyTest, AServerThatClosesAfterEachLoginIsCalledLessAndLessOften) {
    // A copy of the fixture's handler, so that the login is still recorded and accepted before the
    // connection is closed.
    auto answer = server.onMessage;
    server.onMessage = [this, answer](std::size_t c, const std::string& m) {
        answer(c, m);
        if (m.find("action='login'") != std::string::npos) {
            server.closeClient(c);
        }
    };
    SFSBuddy::connect();
    const double start = clock.now();
    std::vector<double> loginTimes;
    // Bounded in number too: a storm takes no time on the manual clock.
    while (clock.now() - start < 35000 && loginTimes.size() < 100) {
        std::size_t before = logins.size();
        int dropped = failures;
        ASSERT_TRUE(run([&] { return logins.size() > before && failures > dropped; }));
        loginTimes.push_back(clock.now() - start);
        // Time moves in steps of 50 ms until the client starts connecting again. A measured gap
        // can thus be up to 50 ms longer than the real wait, which the upper bound below allows
        // for.
        while (clock.now() - start < 35000 && !SFSBuddy::client()->isConnecting() &&
               !SFSBuddy::client()->isConnected()) {
            advance(50);
        }
    }
    // One login at once, a second at once, then waits of 0.5 to 1, 1 to 2, ... 16 to 32 s.
    EXPECT_GE(loginTimes.size(), 7u);
    EXPECT_LE(loginTimes.size(), 9u);
    for (std::size_t k = 1; k < loginTimes.size(); ++k) {
        // Gap 1 is the immediate retry. From gap 2 the nominal wait doubles: 1000 ms for k = 2,
        // 2000 for k = 3, 32000 for k = 7. The real wait lies between half of it and all of it.
        double nominal = k == 1 ? 0 : std::min(1000.0 * (1 << (k - 2)), 60000.0);
        double gap = loginTimes[k] - loginTimes[k - 1];
        EXPECT_GE(gap, nominal / 2) << "reconnection " << k;
        EXPECT_LE(gap, nominal + 50) << "reconnection " << k;
    }
    EXPECT_EQ(server.clientCount(), loginTimes.size());
    // Each login succeeded, so this count stays at 0; the growing waits cannot come from it.
    EXPECT_EQ(SFSBuddy::connectionFails(), 0);
}

}  // namespace
}  // namespace velto
