#include "ExperienceSteps.h"

#include <gtest/gtest.h>

namespace devserver {
namespace {

TEST(ExperienceSteps, TheGaugeStandsBetweenTheThresholdsAroundTheOldValue) {
    struct Case {
        double old, gain;
        double floor, step, next;
        int tokens;
    };
    const Case cases[] = {
        {120, 50, 100, 250, 500, 0},           // within the level
        {120, 375, 100, 250, 500, 1},          // across one threshold
        {90, 1000, 0, 100, 250, 4},            // across four: 100, 250, 500 and 1000
        {249, 1, 100, 250, 500, 1},            // reaching a threshold is enough
        {33000, 200, 33000, 40000, 47000, 0},  // past the last one the last width repeats
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        rt::Value s = ExperienceSteps::stat(c.old, c.gain);
        EXPECT_EQ(s["old"].toNumber(), c.old);
        EXPECT_EQ(s["new"].toNumber(), c.old + c.gain);
        EXPECT_EQ(s["delta"].toNumber(), c.gain);
        EXPECT_EQ(s["floor"].toNumber(), c.floor);
        EXPECT_EQ(s["step"].toNumber(), c.step);
        EXPECT_EQ(s["next"].toNumber(), c.next);
        EXPECT_EQ(s["nbTokens"].toNumber(), c.tokens);
    }
    EXPECT_EQ(ExperienceSteps::levelOf(ExperienceSteps::START), 2);
    EXPECT_EQ(ExperienceSteps::text().substr(0, 12), "0,100,250,50");
}

}  // namespace
}  // namespace devserver
