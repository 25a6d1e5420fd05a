/*
 * These tests check the easing curves as functions from progress 0 to 1 onto a share of the way.
 * Curves are reached by name: a table compares sample points with values worked out from the
 * formulas, and a loop over the listed names checks both ends. The lookup itself is tested last,
 * including what happens to a name it does not know.
 */
#include "platform/tween/Easing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Point {
    const char* name;
    double t;
    double expected;
};

TEST(EasingTest, NamedCurvesAtSamplePoints) {
    // An in-out curve squeezes the in curve into its first half and mirrors it in the second: for
    // quad, 2 x 0.25² = 0.125 and 1 - 2 x 0.25² = 0.875. The in bounce is the out bounce mirrored,
    // so 0.234375 is 1 - 0.765625.
    const Point points[] = {
        {"linear", 0.25, 0.25},
        {"easeinquad", 0.5, 0.25},
        {"easeoutquad", 0.5, 0.75},
        {"easeinoutquad", 0.25, 0.125},
        {"easeinoutquad", 0.75, 0.875},
        {"easeincubic", 0.5, 0.125},
        {"easeoutcubic", 0.5, 0.875},
        {"easeinquart", 0.5, 0.0625},
        {"easeinquint", 0.5, 0.03125},
        {"easeinsine", 0.5, 1 - std::cos(M_PI / 4)},
        {"easeoutsine", 0.5, std::sin(M_PI / 4)},
        {"easeinoutsine", 0.5, 0.5},
        {"easeinexpo", 0.5, std::pow(2.0, -5)},
        {"easeoutexpo", 0.5, 1 - std::pow(2.0, -5)},
        {"easeinoutexpo", 0.5, 0.5},
        {"easeinoutexpo", 0.25, std::pow(2.0, -5) / 2},
        {"easeincirc", 0.5, 1 - std::sqrt(0.75)},
        {"easeinback", 0.5, 0.125 * 2.70158 - 0.25 * 1.70158},
        {"easeoutbounce", 0.5, 0.765625},
        {"easeinbounce", 0.5, 0.234375},
        {"easeinoutbounce", 0.5, 0.5},
        {"easeinoutelastic", 0.5, 0.5},
    };
    for (const Point& p : points) {
        EXPECT_NEAR(rt::Easing::apply(p.name, p.t), p.expected, 1e-9) << p.name << " at " << p.t;
    }
}

TEST(EasingTest, EveryCurveStartsAtZeroAndEndsAtOne) {
    // The loop takes its names from the library, so a newly listed curve is checked as well. The
    // bare exponential formula gives 2^-10 at 0, far more than the tolerance, so such curves need
    // exact ends.
    for (const std::string& name : rt::Easing::names()) {
        EXPECT_NEAR(rt::Easing::apply(name, 0), 0, 1e-9) << name;
        EXPECT_NEAR(rt::Easing::apply(name, 1), 1, 1e-9) << name;
    }
}

TEST(EasingTest, BackAndElasticOvershootTheirEnd) {
    double peak = 0;
    for (int i = 0; i <= 100; ++i) {
        peak = std::max(peak, rt::Easing::apply("easeoutback", i / 100.0));
    }
    // The top of the curve lies at about 1.10, between the two limits; a hundred steps are fine
    // enough to come close to it.
    EXPECT_GT(peak, 1.05);
    EXPECT_LT(peak, 1.15);
    EXPECT_LT(rt::Easing::apply("easeinback", 0.3), 0);
    EXPECT_GT(rt::Easing::apply("easeoutelastic", 0.1), 1);
}

TEST(EasingTest, NamesIgnoreCaseAndUnknownNamesUseTheDefault) {
    EXPECT_EQ(rt::Easing::byName("EaseOutBack"), &rt::Easing::easeOutBack);
    EXPECT_EQ(rt::Easing::byName("LINEAR"), &rt::Easing::linear);
    // The dot is skipped in the comparison, just as case is.
    EXPECT_EQ(rt::Easing::byName("easeOut.Expo"), &rt::Easing::easeOutExpo);
    // byName() reports an unknown or empty name with null, while apply() falls back to the default
    // curve.
    EXPECT_EQ(rt::Easing::byName("wobble"), nullptr);
    EXPECT_EQ(rt::Easing::byName(""), nullptr);
    EXPECT_DOUBLE_EQ(rt::Easing::apply("wobble", 0.5), rt::Easing::defaultCurve()(0.5));
    EXPECT_EQ(rt::Easing::byName(rt::Easing::DEFAULT_NAME), rt::Easing::defaultCurve());
}

}  // namespace
