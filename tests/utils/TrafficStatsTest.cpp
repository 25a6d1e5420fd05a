/*
 * Checks how a list of ping times becomes a rating and then JSON text. A table drives the rating
 * through its ranges, through empty input and through zero or NaN thresholds. A second test
 * compares the JSON as a plain string, so field order counts.
 */
#include "utils/TrafficStats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace velto {
namespace {

TEST(TrafficStatsTest, RatingAcrossTheThreeRangesAndTheEmptyCases) {
    struct Case {
        const char* name;
        std::vector<double> pings;
        double ok;
        double warning;
        std::string status;
        double health;
        double avg;
        int loses;
    };
    // Expected health falls as the mean rises: with limits 100 and 300, a mean of 50 gives 0.8,
    // 100 gives 0.6 and 200 gives 0.5. Zero and negative pings count as losses and stay out of the
    // mean, so 100, 0, -1, 100 averages 100, not 50.
    const std::vector<Case> cases = {
        {"ok", {50, 50, 50, 50, 50}, 100, 300, "ok", 0.8, 50, 0},
        {"warning", {200, 200, 200, 200, 200}, 100, 300, "warning", 0.5, 200, 0},
        {"weak floor", {600, 600, 600, 600, 600}, 100, 300, "weak", 0.01, 600, 0},
        {"weak", {400, 400}, 100, 300, "weak", 0.27, 400, 0},
        {"not connected", {0, 0, 0, 0, 0}, 100, 300, "not connected", 0, 0, 5},
        {"losses apart", {100, 0, -1, 100}, 100, 300, "ok", 0.6, 100, 2},
        {"ok above warning has no warning range", {200}, 500, 300, "ok", 0.73, 200, 0},
        {"no samples", {}, 100, 300, "not connected", 0, 0, 0},
        {"no thresholds", {50}, 0, 0, "weak", 0.01, 50, 0},
        {"no ok threshold", {50}, 0, 300, "warning", 0.57, 50, 0},
        {"NaN thresholds", {50}, NAN, NAN, "weak", 0.01, 50, 0},
        {"rounded mean", {10, 11}, 100, 300, "ok", 0.96, 11, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficStats t = TrafficStats::rate(c.pings, c.ok, c.warning);
        EXPECT_EQ(t.status, c.status);
        EXPECT_DOUBLE_EQ(t.health, c.health);
        EXPECT_TRUE(std::isfinite(t.health));
        EXPECT_EQ(t.avg, c.avg);
        EXPECT_EQ(t.loses, c.loses);
        // Lost pings stay in the stored list although the mean skips them.
        EXPECT_EQ(t.pings, c.pings);
    }
}

TEST(TrafficStatsTest, SummaryKeepsItsFieldOrderAndIsEmptyBeforeAnyValue) {
    EXPECT_EQ(TrafficStats{}.toJson(), "{}");
    // The mean is exactly the ok limit of 100, which still rates as ok.
    TrafficStats t = TrafficStats::rate({50, 150}, 100, 300);
    t.wifi = true;
    EXPECT_EQ(t.toJson(), R"({"pings":[50,150],"avg":100,"health":0.6,"status":"ok","wifi":true,)"
                          R"("mobileData":false,"loses":0})");
}

}  // namespace
}  // namespace velto
