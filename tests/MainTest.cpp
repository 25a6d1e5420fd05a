#include "Main.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/Clock.h"
#include "platform/display/Stage.h"
#include "utils/Config.h"
#include "utils/Device.h"

namespace velto {
namespace {

class MainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Main::clearButtonBackHandlers();
        Main::setSoftKeyboardMark({});
        Config::reset();
        Device::plateform = Device::PLATEFORM_ANDROID;
    }
    void TearDown() override {
        Main::clearButtonBackHandlers();
        Main::setSoftKeyboardMark({});
        Config::reset();
    }
    rt::ScopedManualClock clock;
};

TEST_F(MainTest, UniqueHandlerMovesToTheTopAndRepeatedOneStandsTwice) {
    std::vector<std::string> calls;
    int tag = 0;
    Main::addButtonBackHandler([&](const rt::Value&) { calls.push_back("a"); }, true, "a", &tag);
    Main::addButtonBackHandler([&](const rt::Value&) { calls.push_back("b"); }, true, "b");
    Main::addButtonBackHandler([&](const rt::Value&) { calls.push_back("a2"); }, true, "a", &tag);
    EXPECT_EQ(Main::backHandlerIds(), (std::vector<std::string>{"b", "a"}));

    Main::addButtonBackHandler([&](const rt::Value&) { calls.push_back("b2"); }, false, "b");
    EXPECT_EQ(Main::backHandlerIds(), (std::vector<std::string>{"b", "a", "b"}));
    Main::callButtonBackHandler();
    Main::callButtonBackHandler();
    EXPECT_EQ(calls, (std::vector<std::string>{"b2", "a2"}));
    EXPECT_EQ(Main::backHandlerCount(), 1u);
}

TEST_F(MainTest, SoftKeyboardMarkOnlyClearsTheMark) {
    int called = 0;
    bool open = true;
    Main::setSoftKeyboardMark([&] { return std::exchange(open, false); });
    Main::addButtonBackHandler([&](const rt::Value&) { ++called; }, true, "popup");
    Main::callButtonBackHandler();
    EXPECT_EQ(called, 0);
    EXPECT_EQ(Main::backHandlerCount(), 1u);
    Main::callButtonBackHandler();
    EXPECT_EQ(called, 1);
}

TEST_F(MainTest, AThrowingHandlerGoesBackOnTopWithoutItsId) {
    Main::addButtonBackHandler([](const rt::Value&) {}, true, "below");
    Main::addButtonBackHandler([](const rt::Value&) { throw std::runtime_error("boom"); }, true,
                               "top");
    Main::callButtonBackHandler();
    EXPECT_EQ(Main::backHandlerIds(), (std::vector<std::string>{"below", ""}));
}

TEST_F(MainTest, RemoveByHandleTagAndId) {
    int tag = 0;
    auto h = Main::addButtonBackHandler([](const rt::Value&) {}, true, "x");
    Main::addButtonBackHandler([](const rt::Value&) {}, true, "y", &tag);
    Main::addButtonBackHandler([](const rt::Value&) {}, true, "z");
    Main::removeButtonBackHandler(h);
    Main::removeButtonBackHandler(&tag);
    EXPECT_EQ(Main::backHandlerIds(), (std::vector<std::string>{"z"}));
    Main::removeButtonBackHandlerById("z");
    EXPECT_EQ(Main::backHandlerCount(), 0u);
}

TEST_F(MainTest, ConstructUrlCases) {
    Config::setValue("SITE_URL", "https://site.test/");
    struct Case {
        std::string url;
        rt::Value params;
        std::string expected;
    } cases[] = {
        {"page", {}, "https://site.test/page?p=ANDROID"},
        {"/page", rt::Value::object({{"p", "3"}}), "https://site.test/page?p=3&platform=ANDROID"},
        {"https://x.test/a?b=1", {}, "https://x.test/a?b=1&p=ANDROID"},
        {"a", rt::Value::object({{"name", "Zoé & co"}, {"q", "a=b"}}),
         "https://site.test/a?name=Zo%C3%A9%20%26%20co&q=a%3Db&p=ANDROID"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(Main::constructUrl(c.url, c.params), c.expected) << c.url;
    }
}

}  // namespace
}  // namespace velto
