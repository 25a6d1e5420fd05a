/*
 * These tests drive a running development server from outside: the control endpoint registers a
 * private-game code or sets balances, and then form posts or remoting calls read the result back
 * as a client would. Each test gets its own fixture, so codes and balances set in one do not reach
 * another. The session added in SetUp is what lets the calls made with KEY-A act as player 501.
 */
#include "services/PrivateCodeArea.h"

#include <gtest/gtest.h>

#include "devserver/DevServerTestSupport.h"
#include "services/ControlArea.h"

using rt::Value;

namespace {

class PrivateCodeAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure here leaves SetUp and skips the test body, so nothing goes on to use a
        // server that did not start.
        ASSERT_TRUE(running.start());
        running.server->state().addSession("KEY-A", 501);
    }
    // A lost connection is recorded as a failure but does not stop the test: that case and a body
    // that is not JSON both come back as an empty Value.
    Value post(const std::string& path, httplib::Params params, const std::string& key) {
        auto c = running.client();
        auto r = c.Post("/" + path, httplib::Headers{{"authKey", key}}, params);
        EXPECT_TRUE(r);
        auto v = r ? Value::parseJson(r->body) : std::nullopt;
        return v ? *v : Value();
    }
    // Gives 0 when no reply arrives, which can match neither the 200 nor the 400 the tests expect.
    int control(const std::string& body) {
        auto c = running.client();
        auto r = c.Post(devserver::ControlArea::PATH, body, "application/json");
        return r ? r->status : 0;
    }
    Value call(const std::string& method, rt::Array args, const std::string& key) {
        return running.remoting(method, std::move(args), key);
    }

    devtest::RunningServer running;
};

TEST_F(PrivateCodeAreaTest, ARegisteredCodeIsFoundWhateverItsCaseAndOthersAreUnknown) {
    EXPECT_EQ(post("getPrivateGame", {{"nsid", "PARTY1"}}, "KEY-A")["error"].toString(),
              "UNKNOWN_NSID");
    EXPECT_EQ(control(R"({"privateGame":{"code":"party1","playlistLbl":"Rock"}})"), 200);
    // Registered as "party1" and asked for as "Party1", the code comes back as "PARTY1": case is
    // folded on both sides.
    Value game = post("getPrivateGame", {{"nsid", "Party1"}}, "KEY-A");
    EXPECT_EQ(game["nsId"].toString(), "PARTY1");
    EXPECT_EQ(game["playlistLbl"].toString(), "Rock");
    EXPECT_TRUE(game["sfsId"].isNumber());
    // Only case is forgiven: the trailing space in "PARTY1 " is not trimmed, and an empty code is
    // answered like any unknown one.
    for (const char* other : {"PARTY2", "", "PARTY1 "}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(post("getPrivateGame", {{"nsid", other}}, "KEY-A")["error"].toString(),
                  "UNKNOWN_NSID");
    }
}

TEST_F(PrivateCodeAreaTest, TheLookUpNeedsASession) {
    // The code is registered first, so an unknown code cannot be the reason why the reply carries
    // no nsId.
    control(R"({"privateGame":{"code":"PARTY1"}})");
    Value reply = post("getPrivateGame", {{"nsid", "PARTY1"}}, "NO-SUCH-KEY");
    EXPECT_FALSE(reply["nsId"].isString());
}

TEST_F(PrivateCodeAreaTest, TheControlSetsTheBalancesOfEveryAccountOnce) {
    EXPECT_EQ(call("getTokens", {Value(501)}, "KEY-A")["tokens"].toInt(), 20);
    // Zero is a balance to be set, not a missing field: tokens go from 20 to 0.
    EXPECT_EQ(control(R"({"credits":{"tokens":0,"coins":7}})"), 200);
    Value balance = call("getTokens", {Value(501)}, "KEY-A");
    EXPECT_EQ(balance["tokens"].toInt(), 0);
    EXPECT_EQ(balance["coins"].toInt(), 7);
    // A field left out keeps its value: with only coins sent, tokens stay at 0 and do not return
    // to the initial 20.
    EXPECT_EQ(control(R"({"credits":{"coins":9}})"), 200);
    balance = call("getTokens", {Value(501)}, "KEY-A");
    EXPECT_EQ(balance["tokens"].toInt(), 0);
    EXPECT_EQ(balance["coins"].toInt(), 9);
    // In turn: credits that are not an object, a balance that is not a number, an empty code and
    // no code at all.
    for (const char* bad : {R"({"credits":3})", R"({"credits":{"tokens":"x"}})",
                            R"({"privateGame":{"code":""}})", R"({"privateGame":{}})"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(control(bad), 400);
    }
}

}  // namespace
