/*
 * Checks a static table of settings: how stored values convert when read, which writes and deletes
 * take effect, and how a remote load fills the table. Config and ConfigChannel keep their state
 * between calls, so the fixture clears it around each test. The load tests install a FakeChannel,
 * call loadFromUrl and then answer the recorded request by hand, so a reply arrives exactly when
 * the test wants it. An Outcome collects what comes back to the caller.
 */
#include "utils/Config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "utils/IConfigChannel.h"

namespace velto {
namespace {

// The channel is reset after a test and not before it, so a test that needs no channel relies on
// the TearDown of the one before.
class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override { Config::reset(); }
    void TearDown() override {
        ConfigChannel::reset();
        Config::reset();
    }
};

// One stored value and what the four getters must return for it. The text is optional because a
// stored null reads as no text at all, which is not the same as empty text.
struct GetterCase {
    const char* name;
    rt::Value value;
    std::optional<std::string> str;
    // True for a small set of spellings, not for truthy values in general: y, on, TrUe, 1 and true
    // pass, while yes and the number 2 read as false.
    bool boolean;
    double num;
    // Truncated toward zero, so -3.9 gives -3, then wrapped to 32 bits: 4294967297 is 2^32 + 1 and
    // gives 1, while 2147483648 is 2^31 and gives the lowest value.
    std::int32_t integer;
};

TEST_F(ConfigTest, TypedGettersConvertEveryKindOfValue) {
    // Text that is not a number reads as 0, and so does an array, although its text is the joined
    // 1,2. The lowest integer is written as -2147483647 - 1 because 2147483648 alone does not fit
    // a 32-bit int.
    const std::vector<GetterCase> cases = {
        {"text y", "y", "y", true, 0, 0},
        {"number 1", 1, "1", true, 1, 1},
        {"text on", "on", "on", true, 0, 0},
        {"text yes", "yes", "yes", false, 0, 0},
        {"text N", "N", "N", false, 0, 0},
        {"text TrUe", "TrUe", "TrUe", true, 0, 0},
        {"text 1", "1", "1", true, 1, 1},
        {"boolean true", true, "true", true, 1, 1},
        {"boolean false", false, "false", false, 0, 0},
        {"number 0", 0, "0", false, 0, 0},
        {"number 2", 2, "2", false, 2, 2},
        {"text 3.9", "3.9", "3.9", false, 3.9, 3},
        {"text -3.9", "-3.9", "-3.9", false, -3.9, -3},
        {"text abc", "abc", "abc", false, 0, 0},
        {"empty text", "", "", false, 0, 0},
        {"null", nullptr, std::nullopt, false, 0, 0},
        {"wraps past 2^32", 4294967297.0, "4294967297", false, 4294967297.0, 1},
        {"wraps at 2^31", 2147483648.0, "2147483648", false, 2147483648.0, -2147483647 - 1},
        {"array", rt::Value::array({1, 2}), "1,2", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config::setValue("K", c.value);
        EXPECT_EQ(Config::getStr("K"), c.str);
        EXPECT_EQ(Config::getBoolean("K"), c.boolean);
        EXPECT_DOUBLE_EQ(Config::getNum("K"), c.num);
        EXPECT_EQ(Config::getInt("K"), c.integer);
    }
}

TEST_F(ConfigTest, MissingKeyReadsAsNullFalseAndZero) {
    EXPECT_EQ(Config::getStr("NOPE"), std::nullopt);
    EXPECT_FALSE(Config::getBoolean("NOPE"));
    EXPECT_EQ(Config::getNum("NOPE"), 0);
    EXPECT_EQ(Config::getInt("NOPE"), 0);
    EXPECT_FALSE(Config::exists("NOPE"));
    // Undefined tells a key that was never stored from one that holds null, a difference the typed
    // getters do not show.
    EXPECT_TRUE(Config::getValue("NOPE").isUndefined());
    EXPECT_EQ(Config::getStr(""), std::nullopt);
}

// A stored null does not count as existing, but empty text, 0 and false do. Deleting takes out the
// truthy rows, x and 5, and leaves the falsy ones in the table.
TEST_F(ConfigTest, ExistsAndDeleteKeepFalsyValues) {
    struct Case {
        const char* name;
        rt::Value value;
        bool exists;
        bool removedByDelete;
    };
    const std::vector<Case> cases = {
        {"empty text", "", true, false}, {"zero", 0, true, false},  {"false", false, true, false},
        {"null", nullptr, false, false}, {"text", "x", true, true}, {"number", 5, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config::setValue("K", c.value);
        EXPECT_EQ(Config::exists("K"), c.exists);
        Config::deleteValue("K");
        // This asks for the key, not the value: in the null row the key is still there although
        // exists has just said false.
        EXPECT_EQ(Config::values().has("K"), !c.removedByDelete);
    }
}

TEST_F(ConfigTest, EmptyKeyStoresNothing) {
    Config::setValue("", 1);
    EXPECT_TRUE(Config::values().empty());
}

TEST_F(ConfigTest, PropertiesReadAndWriteTheirKeys) {
    EXPECT_EQ(Config::ROOT_PATH(), "");
    EXPECT_FALSE(Config::DEBUG());
    Config::setDEBUG(true);
    // The setter stores a real boolean. The getter converts on reading, which is why the text N
    // written straight to the key turns the property off.
    EXPECT_TRUE(Config::getValue("DEBUG").isBoolean());
    EXPECT_TRUE(Config::DEBUG());
    Config::setValue("DEBUG", "N");
    EXPECT_FALSE(Config::DEBUG());
    Config::setROOT_PATH("assets/");
    EXPECT_EQ(Config::ROOT_PATH(), "assets/");
    Config::setValue("MODE", "dev");
    Config::setValue("LANG", "fr");
    EXPECT_EQ(Config::MODE(), "dev");
    EXPECT_EQ(Config::LANG(), "fr");
}

TEST_F(ConfigTest, SetValuesCopiesAnObjectAndIgnoresAnythingElse) {
    Config::setValues(rt::Value(7));
    Config::setValues(rt::Value("text"));
    EXPECT_TRUE(Config::values().empty());
    Config::setValues(rt::Value::object({{"A", 1}, {"B", "x"}}));
    EXPECT_EQ(Config::getInt("A"), 1);
    EXPECT_EQ(Config::getStr("B"), "x");
    EXPECT_TRUE(Config::isReady());
}

// Stands in for the HTTP channel: records each request and answers when the test says.
struct FakeChannel {
    struct Request {
        std::string url;
        rt::Value vars;
        IConfigChannel::OnReply onReply;
        IConfigChannel::OnError onError;
    };
    // Refers to the vector of the FakeChannel that made it, so that object must not be copied or
    // moved, and no load may be made once it is gone.
    struct Channel : IConfigChannel {
        std::vector<Request>& requests;
        explicit Channel(std::vector<Request>& requests) : requests(requests) {}
        void post(const std::string& url, const rt::Value& vars, OnReply r, OnError e) override {
            // Nothing is answered here. Both callbacks move into the record, and a test may call
            // them later, out of order or more than once.
            requests.push_back({url, vars, std::move(r), std::move(e)});
        }
    };
    std::vector<Request> requests;

    FakeChannel() { ConfigChannel::install(std::make_shared<Channel>(requests)); }
};

// The functions handed out capture this object's address, so an Outcome must stay in place until
// Config can no longer call them.
struct Outcome {
    int completed = 0;
    std::vector<std::string> errors;
    std::function<void()> complete() {
        return [this] { ++completed; };
    }
    std::function<void(const std::string&)> error() {
        return [this](const std::string& m) { errors.push_back(m); };
    }
};

TEST_F(ConfigTest, LoadFromUrlPostsGetConfigAndPoursTheReplyIn) {
    FakeChannel http;
    Outcome out;
    rt::Value vars = rt::Value::object({{"locale", "fr_FR"}, {"version", "1.0"}});
    Config::loadFromUrl("http://127.0.0.1:8080/", vars, out.complete(), out.error());
    ASSERT_EQ(http.requests.size(), 1u);
    // The word getConfig is appended to the base as it is, so the base has to end with its own
    // slash.
    EXPECT_EQ(http.requests[0].url, "http://127.0.0.1:8080/getConfig");
    EXPECT_EQ(http.requests[0].vars["locale"].toString(), "fr_FR");

    http.requests[0].onReply(
        rt::Value::object({{"SITE_URL", "http://x/"}, {"MIN_BUZZ_TIME", 500}}));
    EXPECT_EQ(out.completed, 1);
    EXPECT_TRUE(out.errors.empty());
    EXPECT_EQ(Config::getStr("SITE_URL"), "http://x/");
    EXPECT_EQ(Config::getInt("MIN_BUZZ_TIME"), 500);
    EXPECT_TRUE(Config::isReady());
}

TEST_F(ConfigTest, ReplyThatIsNotAnObjectIsAnErrorEvenAfterAnEarlierLoad) {
    FakeChannel http;
    Outcome first;
    Config::loadFromUrl("u/", rt::Value(), first.complete(), first.error());
    http.requests[0].onReply(rt::Value::object({{"A", 1}}));
    ASSERT_EQ(first.completed, 1);

    // The text {} is in the list to show that a string is not parsed here: the reply must already
    // be an object, and an array is not one.
    const std::vector<rt::Value> replies = {rt::Value(),          rt::Value::null(), rt::Value(""),
                                            rt::Value(0),         rt::Value("{}"),   rt::Value(42),
                                            rt::Value::array({1})};
    for (std::size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(i);
        // Removes the A of the earlier load, so that the empty-table check below means something,
        // and drops callbacks that point to the Outcome of the previous pass, which no longer
        // exists.
        Config::reset();
        Outcome out;
        Config::loadFromUrl("u/", rt::Value(), out.complete(), out.error());
        http.requests.back().onReply(replies[i]);
        EXPECT_EQ(out.completed, 0);
        EXPECT_EQ(out.errors, std::vector<std::string>{"INVALID JSON"});
        EXPECT_TRUE(Config::values().empty());
    }
}

TEST_F(ConfigTest, TransportFailureGivesTheMessageAndKeepsTheTable) {
    FakeChannel http;
    Outcome out;
    Config::setValue("KEPT", 1);
    Config::loadFromUrl("u/", rt::Value(), out.complete(), out.error());
    // The caller gets the message without the status code, and what was stored before the load
    // stays.
    http.requests[0].onError(404, "not found");
    EXPECT_EQ(out.errors, std::vector<std::string>{"not found"});
    EXPECT_EQ(out.completed, 0);
    EXPECT_EQ(Config::getInt("KEPT"), 1);
}

// The callbacks belong to Config and not to a request, and a new load replaces them. The answer to
// request 0 therefore completes the second caller.
TEST_F(ConfigTest, CallbacksAreThoseOfTheLatestLoadWhenTheReplyArrives) {
    FakeChannel http;
    Outcome first;
    Outcome second;
    Config::loadFromUrl("u/", rt::Value(), first.complete(), first.error());
    Config::loadFromUrl("u/", rt::Value(), second.complete(), second.error());
    http.requests[0].onReply(rt::Value::object({{"A", 1}}));
    EXPECT_EQ(first.completed, 0);
    EXPECT_EQ(second.completed, 1);

    Outcome silenced;
    Config::loadFromUrl("u/", rt::Value(), silenced.complete(), silenced.error());
    // A reset while a request is still open drops its callbacks, so the late timeout reaches
    // nobody.
    Config::reset();
    http.requests.back().onError(0, "timeout");
    EXPECT_TRUE(silenced.errors.empty());
}

// With no channel installed the error is reported inside loadFromUrl, before it returns.
TEST_F(ConfigTest, LoadWithoutChannelFailsAtOnce) {
    Outcome out;
    Config::loadFromUrl("u/", rt::Value(), out.complete(), out.error());
    ASSERT_EQ(out.errors.size(), 1u);
    EXPECT_EQ(out.completed, 0);
}

TEST_F(ConfigTest, MissingCallbacksAreNotCalled) {
    FakeChannel http;
    // A load without callbacks calls none: neither nothing nor those of an earlier load.
    Outcome earlier;
    Config::loadFromUrl("u/", rt::Value(), earlier.complete(), earlier.error());
    Config::loadFromUrl("u/", rt::Value());
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_NO_THROW(http.requests[1].onReply(rt::Value()));
    EXPECT_NO_THROW(http.requests[1].onError(1, "x"));
    // The older request is answered after a newer load began. Its values are still stored, though
    // nobody is told.
    EXPECT_NO_THROW(http.requests[0].onReply(rt::Value::object({{"A", 1}})));
    EXPECT_NO_THROW(http.requests[1].onReply(rt::Value::object({{"B", 2}})));
    EXPECT_EQ(Config::getInt("A"), 1);
    EXPECT_EQ(Config::getInt("B"), 2);
    EXPECT_EQ(earlier.completed, 0);
    EXPECT_TRUE(earlier.errors.empty());
}

}  // namespace
}  // namespace velto
