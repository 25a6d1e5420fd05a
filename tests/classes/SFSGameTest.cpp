/*
 * Follows a player's way into a game over real local sockets: connect, log in, send the join
 * command, get a seat. It also covers the ways this can fail or be cut off later. The scripted
 * server of the fixture accepts logins and seats players unless acceptLogin or seatOnJoin is
 * switched off, and it records what it receives. Tests start with join() or rejoin(), use run() to
 * let bytes flow until a condition holds, and advance() to fire timeouts. Results come back
 * through joined, failures and commands. SFSGame is static, so it is reset around each test.
 */
#include "classes/SFSGame.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "classes/Player.h"
#include "platform/core/Clock.h"
#include "support/RealtimePeer.h"
#include "support/RecordingServices.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {
namespace {

using testsupport::RealtimePeer;

// The game server's side of a login: the name and password inside a login message.
struct Login {
    std::string zone, name, password;
};

// Gives nothing for a message that is not a login or does not parse, which lets the server
// handlers try the other message forms next.
std::optional<Login> readLogin(const std::string& message) {
    pugi::xml_document doc;
    if (message.find("action='login'") == std::string::npos || !doc.load_string(message.c_str())) {
        return std::nullopt;
    }
    auto l = doc.child("msg").child("body").child("login");
    Login out{l.attribute("z").value(), "", ""};
    // A value may be split over several text or CDATA nodes; joining them gives it back whole.
    for (auto c : l.child("nick").children())
        out.name += c.value();
    for (auto c : l.child("pword").children())
        out.password += c.value();
    return out;
}

class SFSGameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Updater::reset();
        Updater::init({}, false);
        Config::reset();
        Log::reset();
        SFSGame::reset();
        services.install();
        auto me = Player::create();
        me->AMFUserId = 1234;
        me->_pseudo = "1234Bob";
        me->level = 7;
        me->country = "FR";
        me->avatarProps = R"({"sexe":"M"})";
        // No fuid is set, to show that the login profile then carries an explicit null.
        me->fuid.reset();
        me->rating = 1500;
        // nbGames is here to be left out: the profile sent at login holds only the other two
        // counts.
        me->stats = rt::Value::object({{"nbGamesWon", 3}, {"nbKoGiven", 2}, {"nbGames", 9}});
        Player::setMe(me);
        ASSERT_EQ(me->pseudo(), "Bob");
        ASSERT_EQ(me->gender(), "M");
        Config::setValue("SFS_HOST", "127.0.0.1");
        Config::setValue("SFS_PORT", server.port());
        SFSGame::onGameJoined().add([this] { ++joined; });
        SFSGame::onConnectionFailed().add([this](const std::string& r, const rt::Value& t) {
            // A failure is kept as reason and title, for example "JOIN_TIMEOUT/ERROR".
            failures.push_back(r + "/" + t.toString());
        });
        SFSGame::onCommandReceived().add([this](const std::string& c, const rt::Value& p) {
            commands.push_back(c + " " + p.toJson());
            // The login state is noted during the event itself, because after a lost connection it
            // changes as soon as the listeners have been called.
            loggedInAtCommand.push_back(SFSGame::loggedIn());
        });
        // A compliant game server: accepts the login and seats the player on "join".
        server.onMessage = [this](std::size_t c, const std::string& m) {
            if (auto l = readLogin(m)) {
                logins.push_back(*l);
                if (acceptLogin) {
                    server.sendMessage(c,
                                       "<msg t='sys'><body action='logOK' r='0'><login id='5' "
                                       "mod='0' n='" +
                                           l->name + "' /></body></msg>");
                } else {
                    server.sendMessage(c,
                                       "<msg t='sys'><body action='logKO' r='0'><login e='no' "
                                       "/></body></msg>");
                }
            } else if (m[0] == '{') {
                xts.push_back(m);
                // The quotes are part of the search, so "joinPrivate" and "rejoin" do not match
                // and get no seat from here.
                if (seatOnJoin && m.find(R"("c":"join")") != std::string::npos) {
                    // The seat is in room 3, which is why commands sent after the join carry "r":3
                    // where the join itself carries -1.
                    server.sendMessage(c,
                                       "<msg t='sys'><body action='joinOK' r='3'><pid id='1'/>"
                                       "<uLs r='3'></uLs></body></msg>");
                }
            }
        };
    }

    void TearDown() override {
        SFSGame::reset();
        test::RecordingServices::uninstall();
        Player::resetForTests();
        Updater::reset();
        Config::reset();
    }

    // Runs the sockets until `done`, or for a few rounds when no condition is given.
    bool run(const std::function<bool()>& done = {}) {
        // One round serves both ends: the client if there is one, the main server, and any servers
        // added for the alternate ports.
        auto pumpAll = [this] {
            if (SFSGame::sfs())
                SFSGame::sfs()->pump();
            server.pump();
            for (auto& p : others)
                p->pump();
        };
        auto fds = [this] {
            auto f = server.fds();
            for (auto& p : others) {
                auto o = p->fds();
                f.insert(f.end(), o.begin(), o.end());
            }
            if (SFSGame::sfs())
                f.push_back(SFSGame::sfs()->nativeHandle());
            return f;
        };
        if (!done) {
            for (int i = 0; i < 30; ++i)
                pumpAll();
            return true;
        }
        return testsupport::pumpUntil(done, pumpAll, fds);
    }

    // The spinner texts asked for, in order.
    std::vector<std::string> waits() const {
        std::vector<std::string> out;
        for (const auto& e : services.events) {
            // Only events that begin with "wait " count, so "stopWait" is passed over. Cutting 5
            // characters leaves the text, as in "wait CONNECTING".
            if (e.rfind("wait ", 0) == 0) {
                out.push_back(e.substr(5));
            }
        }
        return out;
    }
    int stopWaits() const {
        return static_cast<int>(
            std::count(services.events.begin(), services.events.end(), "stopWait"));
    }

    void advance(double ms) {
        clock.advance(ms);
        Updater::update();
    }

    GameData request() {
        GameData g;
        g.setPlaylistId("42");
        g.setMode("classic");
        return g;
    }

    rt::ScopedManualClock clock;
    RealtimePeer server;
    // Held by pointer so that a server keeps its address when the list grows; handlers and tests
    // keep references to them.
    std::vector<std::unique_ptr<RealtimePeer>> others;
    // Both switches are read when a message arrives, so a test can change them between two joins.
    bool acceptLogin = true;
    bool seatOnJoin = true;
    std::vector<Login> logins;
    std::vector<std::string> xts;
    test::RecordingServices services;
    std::vector<std::string>& reports = services.reports;
    std::vector<std::string> failures;
    std::vector<std::string> commands;
    std::vector<bool> loggedInAtCommand;
    int joined = 0;
};

TEST_F(SFSGameTest, JoinConnectsLogsInAndSendsTheJoinFirst) {
    GameData g = request();
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return joined == 1; }));
    // join() writes the private flag into the request it is given, and the same flag goes out in
    // the command below.
    EXPECT_EQ(g.isPrivate(), std::optional<bool>(false));
    EXPECT_TRUE(SFSGame::loggedIn());
    EXPECT_EQ(waits(), std::vector<std::string>{"CONNECTING"});
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].zone, "veltora");
    // The fields are the user id, the raw pseudo, and N for a first join; a rejoin sends Y.
    EXPECT_EQ(logins[0].name, "1234#$$#1234Bob#$$#N");
    auto profile = rt::Value::parseJson(logins[0].password);
    ASSERT_TRUE(profile);
    // The player's profile travels as JSON in the password field. The avatar properties, a text on
    // the player, are sent as an object.
    EXPECT_EQ(profile->toJson(),
              R"({"mobile":false,"level":7,"country":"FR","avatarProps":{"sexe":"M"},)"
              R"("gender":"M","fuid":null,"rating":1500,"stats":{"nbGamesWon":3,"nbKoGiven":2}})");
    ASSERT_EQ(xts.size(), 1u);
    EXPECT_EQ(xts[0], R"({"t":"xt","b":{"x":"veltora","c":"join","r":-1,)"
                      R"("p":{"playlistId":"42","mode":"classic","isPrivate":false}}})");
    // Nothing of the join's timers is left to fire.
    advance(60000);
    run();
    EXPECT_TRUE(failures.empty());
}

TEST_F(SFSGameTest, PrivateEntryPointsSetTheirActions) {
    GameData g = request();
    g.setPrivateId("@CREATE");
    SFSGame::createPrivate(g);
    // The action is set as soon as the call is made, so these checks need no exchange with the
    // server.
    EXPECT_EQ(SFSGame::joinAction().command, "createPrivate");
    EXPECT_EQ(g.isPrivate(), std::optional<bool>(true));
    EXPECT_EQ(SFSGame::joinAction().params["isPrivate"].toBoolean(), true);
    GameData code = request();
    code.setPrivateId("AB12");
    SFSGame::joinPrivate(code);
    EXPECT_EQ(SFSGame::joinAction().command, "joinPrivate");
    // The private flag is sent when creating a game, but not when joining one by its code.
    EXPECT_FALSE(SFSGame::joinAction().params.has("isPrivate"));
}

TEST_F(SFSGameTest, NoAnswerOnAnyPortFailsAtTheThirdTick) {
    // Three servers that accept and never answer: we see which port each attempt used.
    for (int i = 0; i < 2; ++i) {
        others.push_back(std::make_unique<RealtimePeer>());
        // Without the handshake the socket opens but the client never counts as connected, so each
        // attempt has to run out of time.
        others.back()->autoHandshake = false;
    }
    server.autoHandshake = false;
    Config::setValue("SFS_PORT_ALT1", others[0]->port());
    Config::setValue("SFS_PORT_ALT2", others[1]->port());
    GameData g = request();
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return server.clientCount() == 1; }));
    // The attempts start at 0, 5000 and 10000 ms, each on the next port, and the join fails at
    // 15000. One millisecond before the first tick the second port is still untouched.
    advance(4999);
    run();
    EXPECT_EQ(others[0]->clientCount(), 0u);
    advance(1);
    ASSERT_TRUE(run([this] { return others[0]->clientCount() == 1; }));
    advance(5000);
    ASSERT_TRUE(run([this] { return others[1]->clientCount() == 1; }));
    EXPECT_TRUE(failures.empty());
    advance(5000);
    EXPECT_EQ(failures, std::vector<std::string>{"CONNECTION_FAILED/ERROR"});
    // Ten seconds more bring neither a second failure nor a new attempt.
    advance(10000);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(server.clientCount(), 1u);
    // One spinner text for each of the three attempts.
    EXPECT_EQ(waits().size(), 3u);
}

TEST_F(SFSGameTest, MissingAlternatePortReusesTheMainPort) {
    server.autoHandshake = false;
    GameData g = request();
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return server.clientCount() == 1; }));
    advance(5000);
    // No alternate port is configured here, so the second attempt shows up as a second client of
    // the main server.
    ASSERT_TRUE(run([this] { return server.clientCount() == 2; }));
}

TEST_F(SFSGameTest, MissingHostFailsAtOnceWithoutAttempt) {
    Config::setValue("SFS_HOST", "");
    GameData g = request();
    SFSGame::join(g);
    // The failure is reported inside join() itself: no socket is opened, no spinner is shown and
    // no timer is left to report it again.
    EXPECT_EQ(failures, std::vector<std::string>{"SFS_CONFIG_TIMEOUT/ERROR"});
    EXPECT_TRUE(waits().empty());
    advance(30000);
    EXPECT_EQ(failures.size(), 1u);
}

TEST_F(SFSGameTest, SecondAttemptConnectingStopsTheRest) {
    server.autoHandshake = false;
    others.push_back(std::make_unique<RealtimePeer>());
    RealtimePeer& alt = *others[0];
    alt.onMessage = server.onMessage;
    server.onMessage = nullptr;
    // The handler of the fixture answers through the main server, so the alternate one needs its
    // own, which replies on its own connection.
    alt.onMessage = [this, &alt](std::size_t c, const std::string& m) {
        if (auto l = readLogin(m)) {
            logins.push_back(*l);
            alt.sendMessage(c,
                            "<msg t='sys'><body action='logOK' r='0'><login id='5' mod='0' "
                            "n='x' /></body></msg>");
        } else if (m[0] == '{') {
            alt.sendMessage(c, "<msg t='sys'><body action='joinOK' r='3'></body></msg>");
        }
    };
    Config::setValue("SFS_PORT_ALT1", alt.port());
    GameData g = request();
    SFSGame::join(g);
    advance(5000);
    ASSERT_TRUE(run([this] { return joined == 1; }));
    // This goes past the moments when a third attempt and the final failure would have come.
    advance(20000);
    run();
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(server.clientCount(), 1u);
    EXPECT_EQ(logins.size(), 1u);
}

TEST_F(SFSGameTest, RefusedLoginWithoutLogKOTimesOutTheJoin) {
    acceptLogin = false;
    GameData g = request();
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return !logins.empty(); }));
    // Lets the refusal reach the client before the clock moves, so that the timeout is not due to
    // a reply still on its way.
    run();
    advance(4999);
    EXPECT_TRUE(failures.empty());
    advance(1);
    // The refusal by the system message is not reported as such. The join timer, 5 s long, ends
    // the attempt, and no join command has been sent.
    EXPECT_EQ(failures, std::vector<std::string>{"JOIN_TIMEOUT/ERROR"});
    EXPECT_TRUE(xts.empty());
}

TEST_F(SFSGameTest, UnansweredLoginTimesOut) {
    server.onMessage = nullptr;
    GameData g = request();
    SFSGame::join(g);
    // The handshake and the login must both have arrived before the clock moves; the 5 s then
    // measured are those of the login, not those of the connection.
    ASSERT_TRUE(run([this] { return server.received().size() >= 2; }));
    advance(5000);
    EXPECT_EQ(failures, std::vector<std::string>{"LOGIN_TIMEOUT/ERROR"});
}

TEST_F(SFSGameTest, ServerErrorsBeforeAndAfterTheJoin) {
    seatOnJoin = false;
    GameData g = request();
    SFSGame::join(g);
    // The join command has gone out but no seat follows, so the client is still joining when the
    // error comes.
    ASSERT_TRUE(run([this] { return !xts.empty(); }));
    server.sendMessage(
        R"({"t":"xt","b":{"o":{"_cmd":"setError","params":{"message":"USER_ALREADY_CONNECTED","title":"ERROR"}}}})");
    ASSERT_TRUE(run([this] { return !failures.empty(); }));
    // The server's error first; closing the link then counts as a loss, like any close.
    EXPECT_EQ(commands, (std::vector<std::string>{
                            R"(setError {"message":"USER_ALREADY_CONNECTED","title":"ERROR"})",
                            R"(setError {"message":"DISCONNECTED","title":"DISCONNECTED"})"}));
    // The loss that follows the error is passed on as a command but adds no second failure to a
    // join that has already failed.
    EXPECT_EQ(failures, std::vector<std::string>{"USER_ALREADY_CONNECTED/ERROR"});
    EXPECT_GE(stopWaits(), 1);

    // Once seated, an error is only passed on.
    seatOnJoin = true;
    failures.clear();
    commands.clear();
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return joined == 1; }));
    server.sendMessage(
        R"({"t":"xt","b":{"o":{"_cmd":"setError","params":{"message":"X","title":null}}}})");
    ASSERT_TRUE(run([this] { return !commands.empty(); }));
    EXPECT_TRUE(failures.empty());
    // After the join an error no longer closes the connection.
    EXPECT_TRUE(SFSGame::sfs()->isConnected());
}

TEST_F(SFSGameTest, LogKOFailsTheJoinWithItsError) {
    seatOnJoin = false;
    GameData g = request();
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return !xts.empty(); }));
    server.sendMessage(R"({"t":"xt","b":{"o":{"_cmd":"logKO","params":{"err":"NO_TOKEN"}}}})");
    ASSERT_TRUE(run([this] { return !failures.empty(); }));
    // This refusal is an extension message with its own reason, so it fails the join at once,
    // without waiting for the timeout. The message has no title and ERROR is used.
    EXPECT_EQ(failures, std::vector<std::string>{"NO_TOKEN/ERROR"});
}

TEST_F(SFSGameTest, LostConnectionReachesTheGameWhileStillLoggedIn) {
    GameData g = request();
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return joined == 1; }));
    server.closeClient(0);
    ASSERT_TRUE(run([this] { return !commands.empty(); }));
    EXPECT_EQ(commands, std::vector<std::string>{
                            R"(setError {"message":"DISCONNECTED","title":"DISCONNECTED"})"});
    // Listeners are told of the loss before the login state is cleared. A live game depends on
    // this order to see that it was still in play and ask for a rejoin.
    EXPECT_EQ(loggedInAtCommand, std::vector<bool>{true});
    EXPECT_FALSE(SFSGame::loggedIn());
}

TEST_F(SFSGameTest, ClosingTheClientDirectlyCountsAsLost) {
    GameData g = request();
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return joined == 1; }));
    SFSGame::sfs()->disconnect();
    // No pumping is needed: closing from this side reports the loss before disconnect() returns.
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_FALSE(SFSGame::loggedIn());
    // A later join does not see the old link's end again.
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return joined == 2; }));
    // The count is still 1, so the new join has not reported the end of the old connection a
    // second time.
    EXPECT_EQ(commands.size(), 1u);
    EXPECT_TRUE(SFSGame::loggedIn());
}

TEST_F(SFSGameTest, RejoinSaysSoAndReportsSuccess) {
    SFSGame::rejoin(77);
    ASSERT_TRUE(run([this] { return !logins.empty(); }));
    EXPECT_EQ(logins[0].name, "1234#$$#1234Bob#$$#Y");
    EXPECT_EQ(waits(), std::vector<std::string>{"REJOINING"});
    ASSERT_TRUE(run([this] { return !xts.empty(); }));
    EXPECT_EQ(xts[0], R"({"t":"xt","b":{"x":"veltora","c":"rejoin","r":-1,"p":{"gameId":77}}})");
    // The fixture seats only a plain join, so the seat for the rejoin is sent by hand.
    server.sendMessage("<msg t='sys'><body action='joinOK' r='3'></body></msg>");
    ASSERT_TRUE(run([this] { return joined == 1; }));
    EXPECT_EQ(reports, std::vector<std::string>{"REJOIN_SUCCESS"});
}

TEST_F(SFSGameTest, CommandsGoOutWithoutPrefixAndNullParams) {
    SFSGame::sendCommand("chat", rt::Value::object({{"text", "hi"}}));  // no client yet
    GameData g = request();
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return joined == 1; }));
    SFSGame::sendCommand("game.chat", rt::Value::null());
    SFSGame::sendCommand("buzz", rt::Value::object({{"clientTimeLeft", 1200}}));
    // Three messages are the join and the two commands below it. The one sent before there was a
    // client was dropped, not kept for later.
    ASSERT_TRUE(run([this] { return xts.size() == 3; }));
    // The part before the dot is removed, null params become an empty object, and the room is the
    // one given with the seat.
    EXPECT_EQ(xts[1], R"({"t":"xt","b":{"x":"veltora","c":"chat","r":3,"p":{}}})");
    EXPECT_EQ(xts[2],
              R"({"t":"xt","b":{"x":"veltora","c":"buzz","r":3,"p":{"clientTimeLeft":1200}}})");
}

TEST_F(SFSGameTest, CommandsArriveInEveryForm) {
    GameData g = request();
    SFSGame::join(g);
    ASSERT_TRUE(run([this] { return joined == 1; }));
    // In the '%' form the fields after the room number become an array, empty when there are none.
    // In JSON the params object is taken as it is. In XML the whole object serves as params, so
    // _cmd stays in it.
    server.sendMessage("%xt%veltora%onBuzz%-1%x%y%");
    server.sendMessage(R"({"t":"xt","b":{"o":{"_cmd":"onAnswer","params":{"ok":true}}}})");
    server.sendMessage(
        "<msg t='xt'><body action='xtRes'><![CDATA[<dataObj><var n='_cmd' "
        "t='s'>reveal</var><var n='id' t='n'>2</var></dataObj>]]></body></msg>");
    // An object without _cmd names no command and is skipped: five messages give four commands.
    server.sendMessage(R"({"t":"xt","b":{"o":{"nothing":1}}})");
    server.sendMessage("%xt%veltora%end%-1%");
    ASSERT_TRUE(run([this] { return commands.size() == 4; }));
    // A fifth command, if one came, would have the time to arrive before the list is compared.
    run();
    EXPECT_EQ(commands, (std::vector<std::string>{R"(onBuzz ["x","y"])", R"(onAnswer {"ok":true})",
                                                  R"(reveal {"_cmd":"reveal","id":2})", "end []"}));
}

TEST_F(SFSGameTest, SeparatorInsideThePseudoCannotShiftTheLoginFields) {
    struct Case {
        // The second pseudo tries to add a field of its own that reads as a rejoin. In the third,
        // taking out the inner separator of 12#$#$$#$#34 leaves 12#$$#34, which is a separator
        // again, so the removal has to repeat until none is left.
        std::string pseudo, expected;
    } cases[] = {
        {"1234Bob", "1234#$$#1234Bob#$$#N"},
        {"1234#$$#Y", "1234#$$#1234Y#$$#N"},
        {"12#$#$$#$#34", "1234#$$#1234#$$#N"},
    };
    for (const auto& c : cases) {
        std::string name = SFSGame::loginName(1234, c.pseudo, false);
        EXPECT_EQ(name, c.expected) << c.pseudo;
        std::size_t seps = 0;
        // Moving on by one character also finds separators that overlap. Exactly two must remain,
        // which makes three fields.
        for (auto at = name.find("#$$#"); at != std::string::npos; at = name.find("#$$#", at + 1))
            ++seps;
        EXPECT_EQ(seps, 2u) << c.pseudo;
    }
}

}  // namespace
}  // namespace velto

namespace velto {
namespace {

// A game server that seats the player and drops them at once, rejoin after rejoin: the first
// rejoin goes at once, the next ones wait longer each time (the manual clock moves only while
// no connection is under way).
TEST_F(SFSGameTest, RejoinsOfAGameDroppedAgainAndAgainWaitLongerEachTime) {
    // The fixture's handler is kept and called first, so logins and the first join are answered as
    // usual; only the seat for a rejoin is added.
    auto seat = server.onMessage;
    server.onMessage = [this, seat](std::size_t c, const std::string& m) {
        seat(c, m);
        if (m.find(R"("c":"rejoin")") != std::string::npos) {
            server.sendMessage(c, "<msg t='sys'><body action='joinOK' r='3'></body></msg>");
        }
    };
    // What the live game does with a connection lost during a round.
    rt::ScopedConnection rejoins = SFSGame::onCommandReceived().add([](const std::string& c,
                                                                       const rt::Value& p) {
        // This holds because the loss is announced while the client is still logged in. The
        // condition keeps a loss outside a game from starting a rejoin.
        if (c == "setError" && p["message"].toString() == "DISCONNECTED" && SFSGame::loggedIn()) {
            SFSGame::rejoin(77);
        }
    });
    GameData g = request();
    SFSGame::join(g);
    const double start = clock.now();
    std::vector<double> seated;
    // Bounded in number too: a storm takes no time on the manual clock.
    while (clock.now() - start < 35000 && seated.size() < 100) {
        int before = joined;
        ASSERT_TRUE(run([&] { return joined > before; }));
        seated.push_back(clock.now() - start);
        // Closed clients stay in the count, so the last index is the newest connection.
        server.closeClient(server.clientCount() - 1);
        // Waits until the client has noticed the loss; by then the listener above has already
        // asked for the rejoin.
        ASSERT_TRUE(run([] { return !SFSGame::loggedIn(); }));
        while (clock.now() - start < 35000 && !SFSGame::sfs()->isConnecting() &&
               !SFSGame::sfs()->isConnected()) {
            advance(50);
        }
    }
    // The join, one rejoin at once, then waits of 0.5 to 1, 1 to 2, ... 16 to 32 s.
    EXPECT_GE(seated.size(), 7u);
    EXPECT_LE(seated.size(), 9u);
    for (std::size_t k = 1; k < seated.size(); ++k) {
        // For k = 7 the nominal wait is 1000 * 32 = 32000 ms. The cap of 60000 would first count
        // at k = 8, where doubling gives 64000.
        double nominal = k == 1 ? 0 : std::min(1000.0 * (1 << (k - 2)), 60000.0);
        double gap = seated[k] - seated[k - 1];
        EXPECT_GE(gap, nominal / 2) << "rejoin " << k;
        EXPECT_LE(gap, nominal + 50) << "rejoin " << k;
    }
    // One login for each seat: no attempt was wasted and none was started twice.
    EXPECT_EQ(logins.size(), seated.size());
    EXPECT_EQ(logins.back().name, "1234#$$#1234Bob#$$#Y");
}

}  // namespace
}  // namespace velto
