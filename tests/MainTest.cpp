/*
 * Checks how a page address is put together from the configured site address, the caller's
 * parameters and the platform.
 */
#include "Main.h"

#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/display/Stage.h"
#include "utils/Config.h"
#include "utils/Device.h"

namespace velto {
namespace {

class MainTest : public ::testing::Test {
  protected:
    // The back handlers and the configuration are static, so they are cleared on both sides of a
    // test. The platform is fixed because it ends up in the expected addresses.
    void SetUp() override {
        Main::clearButtonBackHandlers();
        Config::reset();
        Device::plateform = Device::PLATEFORM_ANDROID;
    }
    void TearDown() override {
        Main::clearButtonBackHandlers();
        Config::reset();
    }
    rt::ScopedManualClock clock;
};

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
    // The platform goes in as "p" unless the caller's parameters already hold that key: p=3 gives
    // ?p=3&platform=ANDROID.
    for (auto& c : cases) {
        EXPECT_EQ(Main::constructUrl(c.url, c.params), c.expected) << c.url;
    }
}

}  // namespace
}  // namespace velto
