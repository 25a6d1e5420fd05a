#include "platform/net/ReconnectDelay.h"

#include <gtest/gtest.h>

namespace rt {
namespace {

// Connections that end one after another, each soon after it was up: none waits for the first,
// then the wait doubles to its cap, each less at most its random share.
TEST(ReconnectDelay, DropsInARowWaitLongerUpToACapLessARandomShare) {
    struct Case {
        double random;
        std::vector<double> waits;
    } cases[] = {
        {0.0, {0, 1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}},
        {0.999999, {0, 500, 1000, 2000, 4000, 8000, 16000, 30000, 30000}},
        {0.5, {0, 750, 1500, 3000, 6000, 12000, 24000, 45000, 45000}},
    };
    for (auto& c : cases) {
        ReconnectDelay delay;
        delay.setRandom([&] { return c.random; });
        double now = 0;
        for (std::size_t i = 0; i < c.waits.size(); ++i) {
            delay.opened(now);
            now += 10;
            EXPECT_NEAR(delay.ended(now), c.waits[i], 0.1) << c.random << " drop " << i + 1;
        }
        EXPECT_EQ(delay.streak(), int(c.waits.size()));
    }
}

TEST(ReconnectDelay, ALastingConnectionOrAResetStartsOver) {
    ReconnectDelay delay({1000, 60000, 60000, 0});
    for (int i = 0; i < 5; ++i) {
        delay.ended(i);
    }
    ASSERT_EQ(delay.streak(), 5);
    // Up for a moment less than the stable time: one more of the same.
    delay.opened(1000);
    EXPECT_EQ(delay.ended(60999), 16000);
    delay.opened(70000);
    EXPECT_EQ(delay.ended(130000), 0);
    EXPECT_EQ(delay.streak(), 1);
    EXPECT_EQ(delay.ended(130001), 1000);
    delay.reset();
    EXPECT_EQ(delay.ended(130002), 0);
    // Ending without ever being up counts as a drop too.
    EXPECT_EQ(delay.ended(130003), 1000);
}

}  // namespace
}  // namespace rt
