/*
 * Drives the buddy server over real connections: clients log in, send string commands and wait for
 * the replies. Two players turn a request into a friendship, exchange statuses and messages, leave
 * and come back. Further tests restart the server between a request and its acceptance, and try
 * logins for a name already in use. The fixture starts a fresh world with two sessions before each
 * test, and a login needs the session key that belongs to its user.
 */
#include "realtime/BuddyZone.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devserver/realtime/ZoneClient.h"

namespace devtest {
namespace {

// The id stands before the separator and again in front of the pseudo; messages then show the two
// apart, as in "2001 Ann".
const std::string ANN = "2001#$$#2001Ann";
const std::string BOB = "2002#$$#2002Bob";

// The buddy login's password: the user name or the take-over word, with the session key.
std::string password(const std::string& word, const std::string& key) {
    return rt::Value::object({{"password", word}, {"authKey", key}}).toJson();
}

class BuddyZoneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(world.start());
        world.state().addSession("KEY-ANN", 2001);
        world.state().addSession("KEY-BOB", 2002);
    }
    // Works for Ann and Bob only: a name other than ANN gets Bob's key, so a third player has to
    // log in by hand with a session of their own.
    void loggedIn(ZoneClient& c, const std::string& name) {
        ASSERT_TRUE(c.connect(world.zones->buddyPort()));
        ASSERT_TRUE(
            c.login("qbell_user", name, password(name, name == ANN ? "KEY-ANN" : "KEY-BOB")))
            << c.loginError;
    }
    // A buddy command as the buddy connection sends it: command "user", the buddy command
    // first, in string form.
    void send(ZoneClient& c, std::vector<std::string> fields) {
        rt::Value params = rt::Value::array();
        for (auto& f : fields) {
            params.push(f);
        }
        ASSERT_TRUE(c.client.sendXtMessage("qbell", "user", params, rt::XtProtocol::Str));
    }
    // The arguments of the n-th string response named `command`.
    std::string args(ZoneClient& c, const std::string& command, std::size_t n = 1) {
        // The first three entries are skipped and the rest joined with single spaces, so a request
        // reads "2001 Ann REQUEST []". A response of three entries or fewer gives an empty string.
        rt::Value data = c.waitFor(command, n);
        std::string out;
        for (std::size_t i = 3; i < data.size(); ++i) {
            out += (i > 3 ? " " : "") + data[i].toString();
        }
        return out;
    }

    RealtimeWorld world{true};
};

TEST_F(BuddyZoneTest, RequestsPresenceStatusesAndMessagesBetweenTwoPlayers) {
    ZoneClient ann, bob;
    loggedIn(ann, ANN);
    loggedIn(bob, BOB);

    // The first add is only a request; the add in the other direction confirms it and makes the
    // two buddies.
    send(ann, {"buddyAdd", "2002"});
    EXPECT_EQ(args(bob, "userMsg"), "2001 Ann REQUEST []");
    send(bob, {"buddyAdd", "2001"});
    EXPECT_EQ(args(ann, "userMsg"), "2002 Bob REQUEST_CONFIRM []");
    world.zones->buddyServer().withLock(
        [&] { EXPECT_TRUE(world.zones->buddyZone().areBuddies(2001, 2002)); });

    send(bob, {"setStatus", "playing_2"});
    rt::Value action = ann.waitFor("friendAction");
    EXPECT_EQ(action.toJson(), R"({"action":"setStatus","senderId":2002,"params":"playing_2"})");
    send(ann, {"getBuddies"});
    EXPECT_EQ(ann.waitFor("setBuddies").toJson(),
              R"({"friendIdAr":[{"id":2002,"status":"playing_2"}]})");

    send(ann, {"sendUserMsg", "2002", "INVITE", R"(["K7Q2PX","Dev Hits"])"});
    // The second userMsg, because the request from the start of the test was Bob's first.
    EXPECT_EQ(args(bob, "userMsg", 2), R"(2001 Ann INVITE ["K7Q2PX","Dev Hits"])");
    // A message of a malformed type, or to nobody, goes nowhere.
    send(ann, {"sendUserMsg", "2002", "<b>", "[]"});
    send(ann, {"sendUserMsg", "2999", "INVITE", "[]"});
    // Sent last on the same connection as the two dropped messages, so once the wave arrives they
    // have had their turn, and a count of two shows that neither came through.
    send(ann, {"sendFriendAction", "wave", R"([1,"x"])"});
    rt::Value wave = bob.waitFor("friendAction");
    EXPECT_EQ(wave.toJson(), R"({"action":"wave","senderId":2001,"params":[1,"x"]})");
    EXPECT_EQ(bob.named("userMsg").size(), 2u);

    bob.client.disconnect();
    EXPECT_EQ(args(ann, "friendDiscon"), "2002");
    ZoneClient back;
    loggedIn(back, BOB);
    EXPECT_EQ(args(ann, "friendConn"), "2002");
    send(back, {"getBuddies"});
    EXPECT_EQ(back.waitFor("setBuddies").toJson(), R"({"friendIdAr":[{"id":2001,"status":""}]})");
}

// The buddy lists and the requests not answered yet are the server's to keep: a restart loses
// neither.
TEST_F(BuddyZoneTest, BuddiesAndRequestsOutliveARestart) {
    {
        ZoneClient ann, bob;
        loggedIn(ann, ANN);
        loggedIn(bob, BOB);
        send(ann, {"buddyAdd", "2002"});
        EXPECT_EQ(args(bob, "userMsg"), "2001 Ann REQUEST []");
        send(bob, {"buddyAdd", "2001"});
        EXPECT_EQ(args(ann, "userMsg"), "2002 Bob REQUEST_CONFIRM []");
        // Cat is not connected, so nobody can confirm that the request arrived. The getBuddies
        // sent after it does: its reply means the server has dealt with the request before the
        // restart.
        send(ann, {"buddyAdd", "2003"});
        send(ann, {"getBuddies"});
        ann.waitFor("setBuddies");
    }
    ASSERT_TRUE(world.restart());
    // Only Cat's session is added here; Ann logs in again with the key given in the set-up.
    world.state().addSession("KEY-CAT", 2003);
    ZoneClient ann, cat;
    loggedIn(ann, ANN);
    ASSERT_TRUE(cat.connect(world.zones->buddyPort()));
    ASSERT_TRUE(cat.login("qbell_user", "2003#$$#2003Cat", password("2003#$$#2003Cat", "KEY-CAT")))
        << cat.loginError;
    send(ann, {"getBuddies"});
    EXPECT_EQ(ann.waitFor("setBuddies").toJson(), R"({"friendIdAr":[{"id":2002,"status":""}]})");
    // Ann's request to Cat from before the restart: Cat's own request accepts it.
    send(cat, {"buddyAdd", "2001"});
    EXPECT_EQ(args(ann, "userMsg"), "2003 Cat REQUEST_CONFIRM []");
    world.zones->buddyServer().withLock(
        [&] { EXPECT_TRUE(world.zones->buddyZone().areBuddies(2001, 2003)); });
}

TEST_F(BuddyZoneTest, PingIsAnsweredWithTheTimeItCarried) {
    ZoneClient ann;
    loggedIn(ann, ANN);
    // The number is larger than 32 bits can hold, so the exact echo also shows that nothing cut it
    // down.
    send(ann, {"ping", "1766851234567"});
    EXPECT_EQ(args(ann, "pong"), "1766851234567");
}

// The take-over word comes with everyone's configuration: alone, or with another user's key,
// it logs nobody in and closes nobody's connection.
TEST_F(BuddyZoneTest, OneLoginPerUserUnlessTheTakeOverWordReplacesIt) {
    ZoneClient first;
    loggedIn(first, ANN);
    std::string word = world.state().buddyTakeOverWord();
    // The first row has a correct key but the name is in use. The others fail on a guessed word, a
    // user without a session, a name without its id, a password that is not the expected JSON, an
    // empty key, and Bob's key under Ann's name.
    struct Case {
        std::string name, password, error;
    } refused[] = {
        {ANN, password(ANN, "KEY-ANN"), "This user name is already taken."},
        {ANN, password("guess", "KEY-ANN"), "Wrong password"},
        {"2003#$$#2003Cid", password("2003#$$#2003Cid", "KEY-CID"), "Session expired"},
        {"Ann", password("Ann", "KEY-ANN"), "Bad user name"},
        {ANN, ANN, "Session expired"},
        {ANN, word, "Session expired"},
        {ANN, password(word, ""), "Session expired"},
        {ANN, password(word, "KEY-BOB"), "Session expired"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name + " " + c.password);
        ZoneClient other;
        ASSERT_TRUE(other.connect(world.zones->buddyPort()));
        EXPECT_FALSE(other.login("qbell_user", c.name, c.password));
        EXPECT_EQ(other.loginError, c.error);
    }
    send(first, {"ping", "1"});
    EXPECT_EQ(args(first, "pong"), "1") << "the refused attempts left the first login alone";
    ASSERT_EQ(word.size(), 9u);
    ZoneClient taker;
    ASSERT_TRUE(taker.connect(world.zones->buddyPort()));
    ASSERT_TRUE(taker.login("qbell_user", ANN, password(word, "KEY-ANN")));
    EXPECT_TRUE(first.pumpUntil([&] { return first.lost; })) << "the old login is closed";
}

}  // namespace
}  // namespace devtest
