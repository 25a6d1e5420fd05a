/*
 * Checks over HTTP which campaign the server hands out and which achievement levels it accepts. A
 * test sets the campaign through the control path and reads it back with form posts that carry a
 * key in the authKey header, while unlockAchievements goes through remoting. The fixture starts a
 * server for each test and binds two keys to two users, so a key can be paired with the wrong user
 * without a login.
 */
#include "services/CampaignArea.h"

#include <gtest/gtest.h>

#include "devserver/DevServerTestSupport.h"

using devserver::CampaignArea;
using rt::Value;

namespace {

class CampaignAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(running.start());
        running.server->state().addSession("KEY-A", 501);
        running.server->state().addSession("KEY-B", 502);
    }
    // One call of the JSON service; the decoded reply.
    Value post(const std::string& path, httplib::Params params, const std::string& key) {
        auto c = running.client();
        auto r = c.Post("/" + path, httplib::Headers{{"authKey", key}}, params);
        // ASSERT_TRUE returns void and can't stand in a function that returns a Value, so a lost
        // reply is recorded here and a default Value goes back.
        EXPECT_TRUE(r);
        auto v = r ? Value::parseJson(r->body) : std::nullopt;
        return v ? *v : Value();
    }
    int control(const std::string& body) {
        auto c = running.client();
        auto r = c.Post(CampaignArea::CONTROL_PATH, body, "application/json");
        // 0 is no HTTP status, so a lost reply fails a comparison with 200 or 400.
        return r ? r->status : 0;
    }
    Value call(const std::string& method, rt::Array args, const std::string& key) {
        return running.remoting(method, std::move(args), key);
    }

    devtest::RunningServer running;
};

TEST_F(CampaignAreaTest, NoCampaignUntilTheControlPostsOne) {
    httplib::Params mine{{"userId", "501"}, {"platform", "android"}, {"version", "1"}};
    EXPECT_TRUE(post("campaign/getCampaign", mine, "KEY-A").isNull());
    EXPECT_EQ(control("sample"), 200);
    Value campaign = post("campaign/getCampaign", mine, "KEY-A");
    EXPECT_EQ(campaign.toJson(), CampaignArea::sample().toJson());
    EXPECT_TRUE(campaign["popup"]["offer"].isString());
    EXPECT_EQ(control(R"({"id":9,"url":"x"})"), 200);
    EXPECT_EQ(post("campaign/getCampaign", mine, "KEY-A")["id"].toInt(), 9);
    EXPECT_EQ(control("[1]"), 400);
    // JSON null is a valid body that takes the campaign away, unlike the array above, so
    // getCampaign answers null again as it did at the start.
    EXPECT_EQ(control("null"), 200);
    EXPECT_TRUE(post("campaign/getCampaign", mine, "KEY-A").isNull());
}

TEST_F(CampaignAreaTest, EveryCallMustNameTheUserOfItsKey) {
    control("sample");
    struct Case {
        const char* path;
        const char* userId;
        const char* key;
        bool accepted;
    };
    // User 502 exists but belongs to KEY-B, so the second row fails on the pairing and not on an
    // unknown user.
    const Case cases[] = {
        {"campaign/getCampaign", "501", "KEY-A", true},
        {"campaign/getCampaign", "502", "KEY-A", false},
        {"campaign/getCampaign", "", "KEY-A", false},
        {"campaign/view", "501", "KEY-A", true},
        {"campaign/view", "501", "KEY-B", false},
        {"campaign/view", "501", "NO-SUCH-KEY", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.userId + " " + c.key);
        Value reply = post(
            c.path, {{"userId", c.userId}, {"campaignId", "1"}, {"placement", "noCredit"}}, c.key);
        // A refusal is told by errorCode in the body; the HTTP status is not looked at.
        EXPECT_EQ(reply.has("errorCode"), !c.accepted) << reply.toJson();
    }
}

TEST_F(CampaignAreaTest, SavedLevelsAreCheckedAndAnsweredTrue) {
    struct Case {
        const char* name;
        Value userId;
        Value levels;
        bool accepted;
    };
    // Each refused row differs from the good one in a single respect, so its name tells which
    // check let it through.
    const Case cases[] = {
        {"good", 501, Value::object({{"GLOVE_7", 3}, {"CAT_14", 1}}), true},
        {"another user", 502, Value::object({{"GLOVE_7", 3}}), false},
        {"no map", 501, Value("GLOVE_7"), false},
        {"bad id", 501, Value::object({{"glove_7", 3}}), false},
        {"no number", 501, Value::object({{"GLOVE_", 3}}), false},
        {"bad level", 501, Value::object({{"GLOVE_7", 0}}), false},
        {"fraction", 501, Value::object({{"GLOVE_7", 1.5}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value reply = call("unlockAchievements", {c.userId, c.levels}, "KEY-A");
        EXPECT_EQ(reply.has("fault"), !c.accepted) << reply.toJson();
        if (c.accepted) {
            // isBoolean comes first so that a number or text that merely converts to true does not
            // pass.
            EXPECT_TRUE(reply.isBoolean() && reply.toBoolean()) << reply.toJson();
        }
    }
}

}  // namespace
