/*
 * Plays the realtime game zone through client connections and checks the messages, rooms and
 * stored state that result. The fixture starts a server with two sessions; a test logs clients in
 * with a name and a profile whose key must belong to that user, then sends commands and waits for
 * the answers. Games are moved on by request, through the devStep command, the server's state or
 * the HTTP control endpoint, and the pending step tells how far a game has come. The usual order
 * is therefore login, join or create, wait for the room, then step.
 */
#include "realtime/GameZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "devserver/realtime/ZoneClient.h"
#include "services/MusicArea.h"

namespace devtest {
namespace {

// The login profile, carrying a session key.
std::string profile(const std::string& key) {
    // The JSON object is left open here on purpose: the return closes it, either at once or after
    // adding authKey. An empty key therefore gives a profile with no authKey field at all, not one
    // with an empty value.
    std::string p =
        R"({"mobile":false,"level":7,"country":"FR","avatarProps":null,"gender":"M","fuid":null,"rating":3,"stats":{"nbGamesWon":4,"nbKoGiven":1})";
    return key.empty() ? p + "}" : p + R"(,"authKey":")" + key + "\"}";
}

// Must agree with the sessions added in SetUp. Every id other than 1234 gets Ann's key, so a test
// with further users has to register and pass its own keys.
std::string keyOf(int userId) {
    return userId == 1234 ? "KEY-BOB" : "KEY-ANN";
}

// Builds three fields split by "#$$#": the id, the id again directly followed by the pseudo, and
// the rejoin flag. For 1234 and "Bob" that is "1234#$$#1234Bob#$$#N", which is why the game later
// shows the player as "1234Bob".
std::string loginName(int userId, const std::string& pseudo, bool rejoin = false) {
    return std::to_string(userId) + "#$$#" + std::to_string(userId) + pseudo + "#$$#" +
           (rejoin ? "Y" : "N");
}

class GameZoneTest : public ::testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so no test runs against a server that
    // did not start.
    void SetUp() override {
        ASSERT_TRUE(world.start());
        world.state().addSession("KEY-BOB", 1234);
        world.state().addSession("KEY-ANN", 1235);
    }
    int port() { return world.zones->gamePort(); }
    // ASSERT_TRUE only returns from this helper, not from the test calling it. After a failed
    // login the test is marked as failed but goes on, so later failures may just follow from the
    // first.
    void loggedIn(ZoneClient& c, int userId, const std::string& pseudo, bool rejoin = false) {
        ASSERT_TRUE(c.connect(port()));
        ASSERT_TRUE(c.login("veltora", loginName(userId, pseudo, rejoin), profile(keyOf(userId))))
            << c.loginError;
    }
    // Only sends: the answer arrives later, and the caller has to wait for it before checking
    // anything that depends on it.
    void command(ZoneClient& c, const std::string& name, const rt::Value& params) {
        ASSERT_TRUE(c.client.sendXtMessage("veltora", name, params, rt::XtProtocol::Json));
    }
    // Steps the caller's game through the control command; returns what ran.
    rt::Value step(ZoneClient& c, int count = 1) {
        // Counted before sending, so that the wait below asks for one devStepped more than have
        // already arrived and an earlier answer cannot satisfy it.
        std::size_t before = c.named("devStepped").size();
        command(c, "devStep", rt::Value::object({{"count", count}}));
        return c.waitFor("devStepped", before + 1);
    }
    // Gives the name of the step the user's game will run next, or an empty string if the user is
    // in no game. The name is copied out while the server's lock is held, and the game pointer is
    // not used after that.
    std::string pending(double userId) {
        std::string name;
        world.zones->gameServer().withLock([&] {
            if (auto* g = world.zones->gameZone().gameOf(userId)) {
                name = g->pendingStep();
            }
        });
        return name;
    }

    // gtest builds a new fixture for each test, so each one gets its own world.
    RealtimeWorld world{true};
};

// The first three names are well formed and fail on the key: wrong user, another user's session,
// no key. The last three carry a registered key and fail on the name: a field too few, an id that
// is not a number, a field too many.
TEST_F(GameZoneTest, ALoginNeedsTheSessionOfItsUser) {
    struct Case {
        std::string name;
        std::string key;
        std::string error;
    } cases[] = {
        {loginName(999, "Eve"), "KEY-BOB", "SESSION_EXPIRED"},
        {loginName(1234, "Bob"), "KEY-ANN", "SESSION_EXPIRED"},  // another player's key
        {loginName(1234, "Bob"), "", "SESSION_EXPIRED"},
        {"1234#$$#1234Bob", "KEY-BOB", "BAD_LOGIN"},
        {"12x4#$$#Bob#$$#N", "KEY-BOB", "BAD_LOGIN"},
        {loginName(1234, "Bob") + "#$$#N", "KEY-BOB", "BAD_LOGIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.key);
        ZoneClient client;
        ASSERT_TRUE(client.connect(port()));
        EXPECT_FALSE(client.login("veltora", c.name, profile(c.key)));
        EXPECT_EQ(client.loginError, c.error);
        // The same refusal as the zone's own answer, which the game connection acts on.
        EXPECT_EQ(client.waitFor("logKO")["err"].toString(), c.error);
    }
    // The name and key below are the ones that log Bob in elsewhere. Only the session is gone, so
    // the refusal shows that the key is checked against the sessions present at login.
    world.state().removeSession("KEY-BOB");
    ZoneClient late;
    ASSERT_TRUE(late.connect(port()));
    EXPECT_FALSE(late.login("veltora", loginName(1234, "Bob"), profile("KEY-BOB")));
}

TEST_F(GameZoneTest, APublicGameIsPlayedOverTheWire) {
    // Needed for getCorrectAnswer further down, which gets no answer unless the server is in debug
    // mode.
    world.state().setGameDebug(true);
    ZoneClient bob;
    loggedIn(bob, 1234, "Bob");
    command(bob, "join",
            rt::Value::object({{"playlistId", devserver::MusicArea::FEATURED_ID},
                               {"chargeMode", "FREE"},
                               {"isPrivate", false}}));
    ASSERT_TRUE(bob.pumpUntil([&] { return !bob.rooms.empty(); }));
    EXPECT_NE(bob.rooms[0].id, devserver::RealtimeServer::LOBBY_ROOM);
    EXPECT_EQ(bob.rooms[0].users.size(), 1u);
    EXPECT_TRUE(bob.xts.empty()) << "nothing before the first step";
    // Joining seats the player and gives him a room, but initGame only waits as the next step
    // until something asks for it.
    EXPECT_EQ(pending(1234), "initGame");

    // A step asked through the server's state.
    world.state().requestGameSteps(1);
    rt::Value init = bob.waitFor("initGame");
    ASSERT_EQ(init["players"].size(), 3u);
    EXPECT_EQ(init["playlistId"].toString(), devserver::MusicArea::FEATURED_ID);
    EXPECT_EQ(init["playlistLbl"].toString(), "Pop hits");
    EXPECT_EQ(init["players"][0]["AMFUserId"].toNumber(), 1234);
    EXPECT_EQ(init["players"][0]["pseudo"].toString(), "1234Bob");
    EXPECT_EQ(init["players"][0]["level"].toNumber(), 7);
    EXPECT_EQ(init["players"][0]["mobile"].toString(), "false");
    EXPECT_EQ(init["players"][0]["stats"]["nbGamesWon"].toNumber(), 4);

    // And through the control command, which says what ran.
    rt::Value ran = step(bob, 3);
    EXPECT_EQ(ran["steps"].toJson(), R"(["addPlayer","addPlayer","addPlayer"])");
    EXPECT_EQ(ran["pending"].toString(), "startGame");
    // The bound keeps a game that never reaches the question from looping forever; the assertion
    // after the loop then reports it.
    for (int i = 0; i < 10 && pending(1234) != "question"; ++i) {
        step(bob);
    }
    ASSERT_EQ(pending(1234), "question");
    // Two steps are needed: the pending question and the one after it, which together bring
    // initQuestion and startRound.
    step(bob, 2);
    rt::Value question = bob.waitFor("initQuestion");
    EXPECT_EQ(question["questOrder"].toNumber(), 1);
    EXPECT_EQ(bob.waitFor("startRound").toNumber(), 1);

    command(bob, "buzz", rt::Value::object({{"clientTimeLeft", 19000}}));
    rt::Value buzz = bob.waitFor("onBuzz");
    EXPECT_EQ(buzz["buzzType"].toString(), "strong");
    EXPECT_EQ(buzz["AMFUserId"].toNumber(), 1234);
    command(bob, "getCorrectAnswer", rt::Value::object());
    // The debug answer carries the right label in its message field, so it can be sent straight
    // back as Bob's answer without the test knowing the question.
    rt::Value debug = bob.waitFor("messageReceived");
    EXPECT_EQ(debug["type"].toString(), "DEBUG");
    command(bob, "answer", rt::Value::object({{"answerLabel", debug["message"]}}));
    rt::Value judged = bob.waitFor("onAnswer");
    EXPECT_TRUE(judged["success"].toBoolean());
    EXPECT_EQ(judged["score"].toNumber(), 3);
}

TEST_F(GameZoneTest, TheControlEndpointSetsTheModeAndSteps) {
    httplib::Client http("127.0.0.1", world.server->port());
    auto bad = http.Post("/__control", R"({"gameMode":"fast"})", "application/json");
    // The result of an httplib request is empty when no response came, so it is checked before its
    // status is read.
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
    ASSERT_EQ(http.Post("/__control", R"({"gameMode":"scripted"})", "application/json")->status,
              200);
    EXPECT_TRUE(world.state().gameScripted());
    // A skill must be a number from 0 to 1: one value above, one below and one of the wrong type
    // are refused. The check after the loop shows that none of them was stored.
    for (const char* wrong :
         {R"({"botSkill":1.5})", R"({"botSkill":-0.1})", R"({"botSkill":"x"})"}) {
        auto refused = http.Post("/__control", wrong, "application/json");
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400) << wrong;
    }
    EXPECT_LT(world.state().botSkill(), 0) << "each bot keeps its own skill";
    ASSERT_EQ(http.Post("/__control", R"({"botSkill":1})", "application/json")->status, 200);
    EXPECT_EQ(world.state().botSkill(), 1);
    // Null takes the override away again, which reads back as a negative skill.
    ASSERT_EQ(http.Post("/__control", R"({"botSkill":null})", "application/json")->status, 200);
    EXPECT_LT(world.state().botSkill(), 0);

    ZoneClient bob;
    loggedIn(bob, 1234, "Bob");
    command(bob, "join", rt::Value::object());
    ASSERT_TRUE(bob.pumpUntil([&] { return !bob.rooms.empty(); }));
    // One request may ask for several steps: the first sends initGame, the second the first
    // addPlayer.
    ASSERT_EQ(http.Post("/__control", R"({"gameSteps":2})", "application/json")->status, 200);
    EXPECT_EQ(bob.waitFor("initGame")["players"].size(), 3u);
    // Skips the six characters in front of the name; substr throws if the pseudo is shorter than
    // that.
    EXPECT_EQ(bob.waitFor("addPlayer")["pseudo"].toString().substr(6), "Luz");
}

// A test on a manual clock takes every answer to what it sent before its clock moves on: in
// scripted mode "devSync" is answered after them, in order; a playing server ignores it.
TEST_F(GameZoneTest, ASyncIsAnsweredAfterWhatCameBeforeItInScriptedModeOnly) {
    ZoneClient bob;
    loggedIn(bob, 1234, "Bob");
    command(bob, "join", rt::Value::object());
    ASSERT_TRUE(bob.pumpUntil([&] { return !bob.rooms.empty(); }));
    // Both commands go out without a wait between them, so the order of the answers is the
    // server's doing and not the test's.
    command(bob, "devStep", rt::Value::object({{"count", 2}}));
    command(bob, "devSync", rt::Value::object({{"n", 1}}));
    EXPECT_EQ(bob.waitFor("devSynced")["n"].toNumber(), 1);
    std::vector<std::string> order;
    for (const auto& x : bob.xts) {
        order.push_back(x.command);
    }
    // Gives the position of the first message with that name, or the size of the list if there is
    // none. A missing initGame would thus land behind devSynced and fail the comparison.
    auto at = [&order](const char* name) {
        return std::find(order.begin(), order.end(), name) - order.begin();
    };
    EXPECT_LT(at("initGame"), at("devSynced"));
    EXPECT_LT(at("addPlayer"), at("devSynced"));
    EXPECT_LT(at("devStepped"), at("devSynced"));

    world.state().setGameScripted(false);
    command(bob, "devSync", rt::Value::object({{"n", 2}}));
    // Works as a fence: no game has this id, so an error is sure to come back. Once it is here, an
    // answer to the devSync sent before it would have arrived too.
    command(bob, "rejoin", rt::Value::object({{"gameId", 999}}));
    EXPECT_EQ(bob.waitFor("setError")["message"].toString(), "REJOIN_FAILED");
    // Messages already waited for stay in the client's list, so the one counted here is the answer
    // to n = 1.
    EXPECT_EQ(bob.named("devSynced").size(), 1u) << "a playing server has no test control";
}

TEST_F(GameZoneTest, PrivateGamesAreJoinedByTheirCodeAndRunningGamesRejoined) {
    ZoneClient bob, ann;
    loggedIn(bob, 1234, "Bob");
    loggedIn(ann, 1235, "Ann");
    command(bob, "createPrivate", rt::Value::object({{"privateId", "@CREATE"}}));
    ASSERT_TRUE(bob.pumpUntil([&] { return !bob.rooms.empty(); }));
    // The code is made by the server and reaches the creator in initGame, so that step has to run
    // before anyone can join by it.
    step(bob);
    std::string code = bob.waitFor("initGame")["privateId"].toString();
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(bob.waitFor("setMasterStatus")["AMFUserId"].toNumber(), 1234);

    command(ann, "joinPrivate", rt::Value::object({{"privateId", "NOPE42"}}));
    rt::Value refused = ann.waitFor("setError");
    EXPECT_EQ(refused["message"].toString(), "JOIN_PRIVATE_FAILED");
    EXPECT_TRUE(ann.rooms.empty());
    command(ann, "joinPrivate", rt::Value::object({{"privateId", code}}));
    ASSERT_TRUE(ann.pumpUntil([&] { return !ann.rooms.empty(); }));
    // No step is asked for here: the game has already run its initGame, so a late player gets his
    // own at once, listing both players, while Bob only gets addPlayer.
    EXPECT_EQ(ann.waitFor("initGame")["players"].size(), 2u);
    EXPECT_EQ(bob.waitFor("addPlayer")["AMFUserId"].toNumber(), 1235);
    EXPECT_EQ(ann.rooms[0].id, bob.client.activeRoomId());

    // Chat goes to the others, from who really sent it.
    command(ann, "chat", rt::Value::object({{"text", "hi!"}}));
    rt::Value chat = bob.waitFor("messageReceived");
    EXPECT_EQ(chat["message"].toString(), "hi!");
    EXPECT_EQ(chat["sender"].toNumber(), 1235);

    // Bob's link drops; he logs in again as a rejoin and is back in the same game.
    double gameId = bob.waitFor("initGame")["gameId"].toNumber();
    bob.client.disconnect();
    ZoneClient again;
    loggedIn(again, 1234, "Bob", true);
    // A wrong game id is refused but does no harm to the connection, which rejoins with the right
    // id next.
    command(again, "rejoin", rt::Value::object({{"gameId", gameId + 100}}));
    EXPECT_EQ(again.waitFor("setError")["message"].toString(), "REJOIN_FAILED");
    command(again, "rejoin", rt::Value::object({{"gameId", gameId}}));
    ASSERT_TRUE(again.pumpUntil([&] { return !again.rooms.empty(); }));
    EXPECT_EQ(again.waitFor("setGameId").toNumber(), gameId);

    // A second connection of a seated player cannot join another game.
    ZoneClient twice;
    // The login itself still succeeds while the other connection is open; it is the join that is
    // refused.
    loggedIn(twice, 1234, "Bob");
    command(twice, "join", rt::Value::object());
    EXPECT_EQ(twice.waitFor("setError")["message"].toString(), "USER_ALREADY_CONNECTED");
}

// The server charges as its catalogue prices the playlist, whatever the client claims, and
// refuses a game the player cannot pay or may not play.
TEST_F(GameZoneTest, AGameIsChargedAsTheCatalogueSaysWhenItStarts) {
    using devserver::MusicArea;
    struct Case {
        const char* playlistId;
        const char* chargeMode;
        devserver::DevState::Wallet wallet;
        const char* refusal;  // empty: joined
        const char* charged;
        devserver::DevState::Wallet after;
    };
    // Wallets list tokens first, then coins. The second row claims FREE for a priced playlist and
    // still loses a token, 5 to 4. Without tokens, COIN takes ten coins, 50 to 40, while TOKEN is
    // refused and leaves the 50 alone.
    const Case cases[] = {
        {MusicArea::FEATURED_ID, "FREE", {5, 50, 0}, "", "N", {5, 50, 0}},
        {MusicArea::PROGRAMMED_ID, "FREE", {5, 50, 0}, "", "Y", {4, 50, 0}},
        {MusicArea::PROGRAMMED_ID, "COIN", {0, 50, 0}, "", "Y", {0, 40, 0}},
        {MusicArea::PROGRAMMED_ID, "TOKEN", {0, 50, 0}, "NO_TOKEN", "", {0, 50, 0}},
        {MusicArea::MASTER_ID, "MASTER", {5, 50, 0}, "NO_MASTER", "", {5, 50, 0}},
        {MusicArea::LOCKED_ID, "UNLOCK", {5, 50, 0}, "FEATURED_UNAVAILABLE", "", {5, 50, 0}},
        {"999", "FREE", {5, 50, 0}, "FEATURED_UNAVAILABLE", "", {5, 50, 0}},
    };
    int userId = 1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.playlistId) + " " + c.chargeMode);
        // A fresh player each time: a seated one cannot join another game.
        ++userId;
        std::string key = "KEY-" + std::to_string(userId);
        world.state().addSession(key, userId);
        // Set before the join, since whether the player can pay decides if he is let in.
        world.state().setWallet(userId, c.wallet);
        ZoneClient p;
        ASSERT_TRUE(p.connect(port()));
        ASSERT_TRUE(p.login("veltora", loginName(userId, "P"), profile(key)));
        command(p, "join",
                rt::Value::object({{"playlistId", c.playlistId}, {"chargeMode", c.chargeMode}}));
        if (*c.refusal) {
            EXPECT_EQ(p.waitFor("setError")["message"].toString(), c.refusal);
            EXPECT_TRUE(p.rooms.empty());
        } else {
            ASSERT_TRUE(p.pumpUntil([&] { return !p.rooms.empty(); }))
                << (p.xts.empty() ? std::string("nothing")
                                  : p.xts[0].command + p.xts[0].data.toJson());
            // Joining alone does not charge. The game is stepped until startRound is next, by
            // which time it has started and setCharged has been sent.
            for (int i = 0; i < 10 && pending(userId) != "startRound"; ++i) {
                step(p);
            }
            EXPECT_EQ(p.waitFor("setCharged").toString(), c.charged);
        }
        // Checked for refused joins as well, where the wallet must be just as it was.
        auto w = world.state().wallet(userId);
        EXPECT_EQ(w.tokens, c.after.tokens);
        EXPECT_EQ(w.coins, c.after.coins);
    }
}

// Debug mode is left off here, unlike in the public game test, where the same command brings a
// messageReceived with the answer. The refusal is silent, so the test can only show that nothing
// came.
TEST_F(GameZoneTest, TheDebugCommandNeedsAServerInDebugMode) {
    ZoneClient bob;
    loggedIn(bob, 1234, "Bob");
    command(bob, "join", rt::Value::object());
    ASSERT_TRUE(bob.pumpUntil([&] { return !bob.rooms.empty(); }));
    for (int i = 0; i < 20 && pending(1234) != "question"; ++i) {
        step(bob);
    }
    step(bob, 2);
    bob.waitFor("startQuestion");
    command(bob, "getCorrectAnswer", rt::Value::object());
    // A step after it: its answer would have come first.
    step(bob);
    EXPECT_TRUE(bob.named("messageReceived").empty());
}

}  // namespace
}  // namespace devtest
