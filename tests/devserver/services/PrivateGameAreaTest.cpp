/*
 * Four players hold sessions on a running server, and the tests post as one of them to ask who can
 * be invited and to send an invitation. The replies and the notifications recorded in the server's
 * state show how id lists are filtered and how the key is matched with the user id.
 */
#include "services/PrivateGameArea.h"

#include <gtest/gtest.h>

#include "devserver/DevServerTestSupport.h"

using rt::Value;

namespace {

class PrivateGameAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(running.start());
        // The first element spells out std::pair so that the list's type can be deduced; the
        // braces after it follow that type.
        for (auto [key, uid] :
             {std::pair{"KEY-A", 501}, {"KEY-B", 502}, {"KEY-C", 503}, {"KEY-D", 504}}) {
            running.server->state().addSession(key, uid);
        }
    }
    Value post(const std::string& path, httplib::Params params, const std::string& key) {
        auto c = running.client();
        auto r = c.Post("/" + path, httplib::Headers{{"authKey", key}}, params);
        EXPECT_TRUE(r);
        auto v = r ? Value::parseJson(r->body) : std::nullopt;
        return v ? *v : Value();
    }

    devtest::RunningServer running;
};

TEST_F(PrivateGameAreaTest, TheOfferLeavesOutTheCallerAndThePlayersOfTheGame) {
    struct Case {
        const char* except;
        const char* offered;
    };
    // The caller 501 is left out even with an empty list. With "503" the four ids lose 501 and
    // 503, which leaves [502,504]. In the last case "x", the empty item and -3 are passed over
    // without hiding the 503 behind them.
    const Case cases[] = {
        {"", "[502,503,504]"},
        {"503", "[502,504]"},
        {"502,504,x,,-3,503", "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.except);
        Value reply =
            post("getNotifyUserList",
                 {{"userId", "501"}, {"exceptList", c.except}, {"buddies", "1"}}, "KEY-A");
        EXPECT_EQ(reply.toJson(), c.offered);
    }
}

TEST_F(PrivateGameAreaTest, ANotificationIsRecordedForItsOwnUserOnly) {
    httplib::Params params{{"userId", "501"},
                           {"nsid", "K7Q2"},
                           {"url", "http://x/join?code=K7Q2"},
                           {"userList", "502,zz,503"}};
    // The form names user 501 but KEY-B belongs to 502, so nothing may be recorded. This has to be
    // checked before the accepted post adds its entry.
    post("notifyPrivateGame", params, "KEY-B");  // another player's key
    EXPECT_TRUE(running.server->state().privateNotifications().empty());
    post("notifyPrivateGame", params, "KEY-A");
    auto kept = running.server->state().privateNotifications();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0]["nsid"].toString(), "K7Q2");
    // The item "zz" is dropped from the list and the ids around it are kept in order.
    EXPECT_EQ(kept[0]["userList"].toJson(), "[502,503]");
}

}  // namespace
