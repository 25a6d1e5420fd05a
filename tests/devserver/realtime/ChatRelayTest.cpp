/*
 * Plays the host, chat and abuse report rules of a private game through three connected clients.
 * The set-up does the whole entry: sessions first, then logins, then Bob's game, whose code the
 * other two need to join. Each test starts from that full table and checks what every client
 * receives, and the report tests also check what the server's state has kept.
 */
#include "realtime/ChatRelay.h"

#include <gtest/gtest.h>

#include <string>

#include "devserver/realtime/ZoneClient.h"
#include "realtime/PrivateGames.h"

namespace devtest {
namespace {

// Three players in one private game, over the wire: Bob creates it, Ann and Cid join by code.
class ChatRelayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(world.start());
        for (auto [key, id] : {std::pair{"K-BOB", 1234}, {"K-ANN", 1235}, {"K-CID", 1236}}) {
            world.state().addSession(key, id);
        }
        login(bob, 1234, "Bob", "K-BOB");
        login(ann, 1235, "Ann", "K-ANN");
        login(cid, 1236, "Cid", "K-CID");
        command(bob, "createPrivate", rt::Value::object());
        ASSERT_TRUE(bob.pumpUntil([&] { return !bob.rooms.empty(); }));
        // Bob's initGame comes from a step of the game, so the game is stepped once before the
        // code can be read from it. Those who join later get theirs without a step.
        command(bob, "devStep", rt::Value::object({{"count", 1}}));
        code = bob.waitFor("initGame")["privateId"].toString();
        for (ZoneClient* c : {&ann, &cid}) {
            command(*c, "joinPrivate", rt::Value::object({{"privateId", code}}));
            ASSERT_TRUE(c->pumpUntil([&] { return !c->rooms.empty(); }));
            c->waitFor("initGame");
        }
    }
    void login(ZoneClient& c, int id, const std::string& pseudo, const std::string& key) {
        ASSERT_TRUE(c.connect(world.zones->gamePort()));
        // Gives for example "1234#$$#1234Bob#$$#N".
        std::string name = std::to_string(id) + "#$$#" + std::to_string(id) + pseudo + "#$$#N";
        ASSERT_TRUE(
            c.login("veltora", name, R"({"mobile":false,"level":3,"authKey":")" + key + "\"}"))
            << c.loginError;
    }
    void command(ZoneClient& c, const std::string& name, const rt::Value& params) {
        ASSERT_TRUE(c.client.sendXtMessage("veltora", name, params, rt::XtProtocol::Json));
    }
    void report(ZoneClient& c, double suspect) {
        // The id is a double so that tests can also send numbers that belong to nobody.
        command(c, "reportAbuse", rt::Value::object({{"suspectId", suspect}}));
    }

    RealtimeWorld world{true};
    ZoneClient bob, ann, cid;
    std::string code;
};

TEST_F(ChatRelayTest, TheHostMayStartOnceAnotherPlayerIsThere) {
    // The waits go by position: the first status dates from when Bob was alone, the second from
    // Ann's arrival.
    EXPECT_EQ(bob.waitFor("setMasterStatus", 1)["level"].toNumber(),
              devserver::PrivateGames::LEVEL_ALONE);
    rt::Value withAnn = bob.waitFor("setMasterStatus", 2);
    EXPECT_EQ(withAnn["AMFUserId"].toNumber(), 1234);
    EXPECT_EQ(withAnn["level"].toNumber(), devserver::PrivateGames::LEVEL_WITH_PLAYERS);
    EXPECT_EQ(ann.waitFor("setMasterStatus")["AMFUserId"].toNumber(), 1234)
        << "the others learn who the host is";
}

TEST_F(ChatRelayTest, ReportsAreRecordedThenTheSuspectIsWarnedAndMuted) {
    // One reporter brings a warning, a second and different one mutes. Ann's repeat does neither
    // and is not recorded, which is why one warning and two reports remain at the end.
    report(ann, 1236);
    cid.waitFor("abuseWarning");
    report(ann, 1236);  // the same reporter again counts once
    report(bob, 1236);
    EXPECT_TRUE(cid.waitFor("disableChat").toBoolean());
    EXPECT_EQ(cid.named("abuseWarning").size(), 1u);

    // Cid's words go nowhere now; Ann's still reach everyone else.
    command(cid, "chat", rt::Value::object({{"text", "muted?"}}));
    command(ann, "chat", rt::Value::object({{"text", "still here"}}));
    EXPECT_EQ(bob.waitFor("messageReceived")["message"].toString(), "still here");
    EXPECT_EQ(cid.waitFor("messageReceived")["sender"].toNumber(), 1235);
    EXPECT_EQ(bob.named("messageReceived").size(), 1u);

    rt::Array kept;
    // The reports are taken out under the server's lock and checked after it is released.
    world.zones->gameServer().withLock([&] { kept = world.state().abuseReports(); });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]["reporterId"].toNumber(), 1235);
    EXPECT_EQ(kept[0]["suspectId"].toNumber(), 1236);
    EXPECT_EQ(kept[1]["reporterId"].toNumber(), 1234);
}

TEST_F(ChatRelayTest, AReportOfNobodyInTheGameIsRefusedWithAPopup) {
    // Ann herself, an id nobody at the table has, and a negative number.
    for (double suspect : {1235.0, 999.0, -1.0}) {
        SCOPED_TRACE(suspect);
        // Counting the popups already received makes the wait ask for a new one; otherwise the
        // second round would be satisfied by the first round's popup.
        std::size_t before = ann.named("showPopup").size();
        report(ann, suspect);
        EXPECT_EQ(ann.waitFor("showPopup", before + 1)["message"].toString(),
                  "POPUP_REPORT_ABUSE_INVALID");
    }
    // Cid is in the game, but an id sent as text is refused too. This is the fourth popup, after
    // the three of the loop.
    command(ann, "reportAbuse", rt::Value::object({{"suspectId", "1236"}}));
    ann.waitFor("showPopup", 4);
    EXPECT_TRUE(world.state().abuseReports().empty());
}

}  // namespace
}  // namespace devtest
