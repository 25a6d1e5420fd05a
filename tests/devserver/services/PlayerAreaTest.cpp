/*
 * Checks guest accounts from login to ranking: one account per device, keys that expire at the
 * next login, profile, events, names, experience, and their survival across a restart. login gets
 * an id and a key through the web route, and call passes them to the remoting methods; some tests
 * also change the server's state directly to stand in for games played. The profile and the
 * friends' ranking arrive as XML inside a string and are parsed before they are checked, while the
 * other replies are read as values.
 */
#include "services/PlayerArea.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "devserver/DevServerTestSupport.h"

using devserver::PlayerArea;
using rt::Value;

namespace {

class PlayerAreaTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(running.start()); }

    Value login(const std::string& deviceId) {
        auto c = running.client();
        auto r = c.Post(
            "/go/setPlayerAsync",
            httplib::Params{{"accountType", "device"}, {"deviceId", deviceId}, {"language", "fr"}});
        EXPECT_TRUE(r);
        auto v = r ? Value::parseJson(r->body) : std::nullopt;
        return v ? *v : Value();
    }
    Value call(const std::string& method, rt::Array args, const std::string& key) {
        return running.remoting(method, std::move(args), key);
    }

    devtest::RunningServer running;
};

TEST_F(PlayerAreaTest, OneGuestPerDeviceWithAFreshKeyEachLogin) {
    Value a = login("device-a");
    Value again = login("device-a");
    Value b = login("device-b");
    // Holds because the fixture, and with it the server, is made anew for each test, so device-a
    // is the first account.
    EXPECT_EQ(a["userId"].toInt(), PlayerArea::FIRST_USER_ID);
    EXPECT_EQ(again["userId"].toInt(), a["userId"].toInt());
    EXPECT_NE(b["userId"].toInt(), a["userId"].toInt());
    EXPECT_NE(again["authKey"].toString(), a["authKey"].toString());
    EXPECT_EQ(a["authKey"].toString().size(), 32u);
    EXPECT_EQ(a["ZRLanguage"].toString(), "fr");
    // The newer login retired the older key.
    int uid = a["userId"].toInt();
    // A retired key gives 40002, whereas a live key used for another user gives ACCESS_DENIED in
    // the next test.
    EXPECT_EQ(call("getTokens", {uid}, a["authKey"].toString())["faultCode"].toString(), "40002");
    EXPECT_EQ(call("getTokens", {uid}, again["authKey"].toString())["tokens"].toInt(), 20);
    auto c = running.client();
    // Without a deviceId there is no account to find or create, so the login is refused.
    auto r = c.Post("/go/setPlayerAsync", httplib::Params{{"accountType", "device"}});
    auto refused = Value::parseJson(r->body);
    EXPECT_EQ((*refused)["error"].toString(), "LOGIN_FAILED");
}

TEST_F(PlayerAreaTest, EveryCallMustNameTheUserOfItsKey) {
    Value a = login("device-a");
    Value b = login("device-b");
    std::string keyA = a["authKey"].toString();
    for (const char* method : {"getInfo", "getEvent", "getTokens", "getFriends", "getRanking",
                               "getGeneralRanking", "savePseudo", "burnEvent", "rateApp"}) {
        SCOPED_TRACE(method);
        // One argument list serves all the methods. The x means nothing to most of them, which
        // does no harm as the user check has to refuse the call first.
        Value reply = call(method, {b["userId"], "x"}, keyA);
        EXPECT_TRUE(reply["fault"].toBoolean());
        EXPECT_EQ(reply["faultCode"].toString(), "ACCESS_DENIED");
    }
}

TEST_F(PlayerAreaTest, ProfileEventsAndPseudoFollowTheAccount) {
    Value a = login("device-a");
    Value b = login("device-b");
    int uid = a["userId"].toInt();
    std::string key = a["authKey"].toString();
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(
        call("getInfo", {uid, 1, 1, 1, 1, "ANDROID", "1"}, key).toString().c_str()));
    EXPECT_STREQ(doc.child("GET_INFO").attribute("OK").value(), "Y");
    EXPECT_STREQ(doc.child("GET_INFO").child("PLAYER_INFO").attribute("PSEUDO").value(), "");

    call("burnEvent", {uid, 5}, key);
    EXPECT_EQ(call("getEvent", {uid}, key).toJson(), "[5]");
    EXPECT_TRUE(call("savePseudo", {uid, "alice"}, key)["result"].toBoolean());
    // The comparison is made on the bare name. The profile puts the user id in front of it, so the
    // two players would have differed there, yet the name is refused.
    Value taken = call("savePseudo", {b["userId"], "alice"}, b["authKey"].toString());
    EXPECT_FALSE(taken["result"].toBoolean());
    EXPECT_EQ(taken["error"].toString(), "PSEUDO_ALREADY_TAKEN");
    EXPECT_EQ(call("savePseudo", {uid, "<b>"}, key)["error"].toString(), "PSEUDO_INVALID");
    ASSERT_TRUE(doc.load_string(call("getInfo", {uid}, key).toString().c_str()));
    // The name is shown with the user id before it: a user 501 who saved alice would appear as
    // 501alice.
    EXPECT_EQ(std::string(doc.child("GET_INFO").child("PLAYER_INFO").attribute("PSEUDO").value()),
              std::to_string(uid) + "alice");
}

// A guest's account is the same after a restart of the server: the device logs in to it, with
// its pseudo, events, balances and experience, and the next new device is numbered on.
TEST_F(PlayerAreaTest, AGuestAccountOutlivesARestartOfTheServer) {
    Value a = login("device-a");
    int uid = a["userId"].toInt();
    std::string key = a["authKey"].toString();
    call("burnEvent", {uid, 5}, key);
    ASSERT_TRUE(call("savePseudo", {uid, "alice"}, key)["result"].toBoolean());
    // Each change leaves a figure to look for after the restart: 20 tokens less 3 is 17,
    // experience 120 plus 30 is 150, and two games with one won.
    ASSERT_TRUE(running.server->state().spend(uid, "TOKEN", 3));
    running.server->state().addExperience(uid, 30);
    running.server->state().addGame(uid, true);
    running.server->state().addGame(uid, false);
    ASSERT_TRUE(running.restart());

    // login opens a new client, so nothing of the old connection is used after the restart; only
    // the id and the old key are carried over for comparison.
    Value again = login("device-a");
    EXPECT_EQ(again["userId"].toInt(), uid);
    std::string newKey = again["authKey"].toString();
    EXPECT_EQ(call("getEvent", {uid}, newKey).toJson(), "[5]");
    EXPECT_EQ(call("getTokens", {uid}, newKey)["tokens"].toInt(), 17);
    // The login after the restart retired the key of the one before it.
    EXPECT_EQ(call("getTokens", {uid}, key)["faultCode"].toString(), "40002");
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(call("getInfo", {uid}, newKey).toString().c_str()));
    pugi::xml_node info = doc.child("GET_INFO").child("PLAYER_INFO");
    EXPECT_EQ(std::string(info.attribute("PSEUDO").value()), std::to_string(uid) + "alice");
    EXPECT_STREQ(info.attribute("XP").value(), "150");
    pugi::xml_node stats = doc.child("GET_INFO").child("PLAYER_INFO_STATS");
    EXPECT_STREQ(stats.attribute("NB_GAMES").value(), "2");
    EXPECT_STREQ(stats.attribute("NB_GAMES_WON").value(), "1");
    Value b = login("device-b");
    // The numbering goes on from the stored accounts. Starting again at the first id would give
    // this device the account of device-a.
    EXPECT_EQ(b["userId"].toInt(), uid + 1);
    Value taken = call("savePseudo", {b["userId"], "alice"}, b["authKey"].toString());
    EXPECT_EQ(taken["error"].toString(), "PSEUDO_ALREADY_TAKEN");
}

// The profile shows the experience that games add on the server, with the level it reaches.
TEST_F(PlayerAreaTest, TheProfileShowsTheExperienceGamesBrought) {
    Value a = login("device-a");
    int uid = a["userId"].toInt();
    std::string key = a["authKey"].toString();
    // Fetches the profile anew on each call, so a change on the server shows at once. The value is
    // copied into a string because the attribute's text belongs to doc, which is gone when the
    // lambda returns.
    auto info = [&](const char* attribute) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(call("getInfo", {uid}, key).toString().c_str()));
        return std::string(doc.child("GET_INFO").child("PLAYER_INFO").attribute(attribute).value());
    };
    EXPECT_EQ(info("XP"), "120");
    EXPECT_EQ(info("XP_LVL"), "2");
    // addExperience returns the total before the addition, so 120 comes back while the profile
    // moves to 495.
    EXPECT_EQ(running.server->state().addExperience(uid, 375), 120);
    EXPECT_EQ(info("XP"), "495");
    EXPECT_EQ(info("XP_LVL"), "3");
}

TEST_F(PlayerAreaTest, TheWeeksRankingsPlaceThePlayerByItsExperience) {
    Value a = login("device-a");
    int uid = a["userId"].toInt();
    std::string key = a["authKey"].toString();
    // The player's experience, against the others' fixed 500, 420, 260, 90 (and 40 for the buddy).
    for (auto [xp, rank] : {std::pair{120, 4}, std::pair{570, 1}}) {
        SCOPED_TRACE(xp);
        // Adds the difference to reach the wanted total: nothing in the first round, where the
        // player already has 120, and 450 in the second to reach 570.
        running.server->state().addExperience(uid, xp - running.server->state().experience(uid));
        Value week = call("getGeneralRanking", {uid}, key)["week"];
        // 120 is below three of the others, which gives rank 4; 570 is above them all, which gives
        // rank 1.
        EXPECT_EQ(week["myRank"].toInt(), rank);
        const auto& rows = week["ranking"].asArray();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Ranks run from 1 without gaps in the order of the rows. Equal experience is allowed
            // between neighbours, but still takes two ranks.
            EXPECT_EQ(rows[i]["rank"].toInt(), static_cast<int>(i) + 1);
            if (i > 0) {
                EXPECT_GE(rows[i - 1]["xp"].toInt(), rows[i]["xp"].toInt());
            }
        }
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(call("getRanking", {uid}, key).toString().c_str()));
        // last starts above any experience used here so that the first row passes, and then holds
        // the value of the row before.
        int last = 1 << 30, expected = 1;
        for (auto f : doc.child("RANKING").child("WEEKLY_RANKING").children("FRIEND")) {
            EXPECT_EQ(f.attribute("RANK").as_int(), expected++);
            EXPECT_LE(f.attribute("XP").as_int(), last);
            last = f.attribute("XP").as_int();
        }
        // expected ends one past the last rank, so 4 means that three friends were listed, in both
        // rounds.
        EXPECT_EQ(expected, 4);
    }
}

}  // namespace
