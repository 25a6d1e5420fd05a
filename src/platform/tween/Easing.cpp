/*
 * Turns an elapsed fraction into an eased one through stateless functions, and finds such a
 * function by a loosely spelt name. The polynomial and circular families keep their formula in the
 * in curve: the out curve runs it backwards as 1 - in(1 - t), and inOut joins two half-size
 * copies. Elastic and bounce start from the out curve instead, while sine and expo write out all
 * three forms. The polynomial and back curves do not clamp t, so callers keep it within 0 to 1.
 */
#include "platform/tween/Easing.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace rt {

namespace {

constexpr double PI = 3.14159265358979323846;
// The overshoot of the back curves: about 10 % past the target.
constexpr double BACK = 1.70158;

// The name must be lower case without separators, since byName compares it with input folded that
// way.
struct Named {
    const char* name;
    Easing::Curve curve;
};

// names() returns these rows in this order, the aliases of linear included.
const Named CURVES[] = {
    {"linear", &Easing::linear},
    {"none", &Easing::linear},
    {"easenone", &Easing::linear},
    {"easeinquad", &Easing::easeInQuad},
    {"easeoutquad", &Easing::easeOutQuad},
    {"easeinoutquad", &Easing::easeInOutQuad},
    {"easeincubic", &Easing::easeInCubic},
    {"easeoutcubic", &Easing::easeOutCubic},
    {"easeinoutcubic", &Easing::easeInOutCubic},
    {"easeinquart", &Easing::easeInQuart},
    {"easeoutquart", &Easing::easeOutQuart},
    {"easeinoutquart", &Easing::easeInOutQuart},
    {"easeinquint", &Easing::easeInQuint},
    {"easeoutquint", &Easing::easeOutQuint},
    {"easeinoutquint", &Easing::easeInOutQuint},
    {"easeinsine", &Easing::easeInSine},
    {"easeoutsine", &Easing::easeOutSine},
    {"easeinoutsine", &Easing::easeInOutSine},
    {"easeinexpo", &Easing::easeInExpo},
    {"easeoutexpo", &Easing::easeOutExpo},
    {"easeinoutexpo", &Easing::easeInOutExpo},
    {"easeincirc", &Easing::easeInCirc},
    {"easeoutcirc", &Easing::easeOutCirc},
    {"easeinoutcirc", &Easing::easeInOutCirc},
    {"easeinback", &Easing::easeInBack},
    {"easeoutback", &Easing::easeOutBack},
    {"easeinoutback", &Easing::easeInOutBack},
    {"easeinelastic", &Easing::easeInElastic},
    {"easeoutelastic", &Easing::easeOutElastic},
    {"easeinoutelastic", &Easing::easeInOutElastic},
    {"easeinbounce", &Easing::easeInBounce},
    {"easeoutbounce", &Easing::easeOutBounce},
    {"easeinoutbounce", &Easing::easeInOutBounce},
};

// Both halves of an in-out curve from its in curve.
double inOut(Easing::Curve in, double t) {
    // The halves meet at 0.5 because in(1) is 1. With quad, 0.25 gives in(0.5) / 2 = 0.125 and
    // 0.75 gives 1 - 0.125 = 0.875.
    return t < 0.5 ? in(t * 2) / 2 : 1 - in((1 - t) * 2) / 2;
}

}  // namespace

Easing::Curve Easing::byName(std::string_view name) {
    std::string lower;
    lower.reserve(name.size());
    for (char c : name) {
        // "easeOut.Back" and "ease_out_back" are read as "easeoutback".
        if (c == '.' || c == '_' || c == '-' || c == ' ') {
            continue;
        }
        // tolower is undefined for negative values, which a signed char yields for non-ASCII
        // bytes, hence the inner cast.
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    for (const Named& n : CURVES) {
        if (lower == n.name) {
            return n.curve;
        }
    }
    return nullptr;
}

// Easing::DEFAULT_NAME spells this same curve, so the two must change together.
Easing::Curve Easing::defaultCurve() {
    return &Easing::easeOutQuad;
}

double Easing::apply(std::string_view name, double t) {
    Curve c = byName(name);
    return (c ? c : defaultCurve())(t);
}

std::vector<std::string> Easing::names() {
    std::vector<std::string> out;
    for (const Named& n : CURVES) {
        out.emplace_back(n.name);
    }
    return out;
}

double Easing::easeInQuad(double t) {
    return t * t;
}
double Easing::easeOutQuad(double t) {
    return 1 - easeInQuad(1 - t);
}
double Easing::easeInOutQuad(double t) {
    return inOut(&easeInQuad, t);
}

double Easing::easeInCubic(double t) {
    return t * t * t;
}
double Easing::easeOutCubic(double t) {
    return 1 - easeInCubic(1 - t);
}
double Easing::easeInOutCubic(double t) {
    return inOut(&easeInCubic, t);
}

double Easing::easeInQuart(double t) {
    return t * t * t * t;
}
double Easing::easeOutQuart(double t) {
    return 1 - easeInQuart(1 - t);
}
double Easing::easeInOutQuart(double t) {
    return inOut(&easeInQuart, t);
}

double Easing::easeInQuint(double t) {
    return t * t * t * t * t;
}
double Easing::easeOutQuint(double t) {
    return 1 - easeInQuint(1 - t);
}
double Easing::easeInOutQuint(double t) {
    return inOut(&easeInQuint, t);
}

double Easing::easeInSine(double t) {
    // cos(PI / 2) is not exactly 0 in floating point, so the end is returned as a constant.
    return t >= 1 ? 1 : 1 - std::cos(t * PI / 2);
}
double Easing::easeOutSine(double t) {
    return t >= 1 ? 1 : std::sin(t * PI / 2);
}
double Easing::easeInOutSine(double t) {
    return t >= 1 ? 1 : (1 - std::cos(PI * t)) / 2;
}

// The exponential curves reach their ends exactly, not 2^-10 short of them.
double Easing::easeInExpo(double t) {
    return t <= 0 ? 0 : t >= 1 ? 1 : std::pow(2.0, 10 * (t - 1));
}
double Easing::easeOutExpo(double t) {
    return t <= 0 ? 0 : t >= 1 ? 1 : 1 - std::pow(2.0, -10 * t);
}
double Easing::easeInOutExpo(double t) {
    if (t <= 0 || t >= 1) {
        return t <= 0 ? 0 : 1;
    }
    // Both arms give 0.5 at the midpoint: 2^0 / 2 and (2 - 2^0) / 2.
    return t < 0.5 ? std::pow(2.0, 20 * t - 10) / 2 : (2 - std::pow(2.0, -20 * t + 10)) / 2;
}

double Easing::easeInCirc(double t) {
    // Clamping keeps the root's argument from going negative, which would give NaN; 0.6 gives 1 -
    // sqrt(0.64) = 0.2.
    double c = std::min(std::max(t, 0.0), 1.0);
    return 1 - std::sqrt(1 - c * c);
}
double Easing::easeOutCirc(double t) {
    return 1 - easeInCirc(1 - t);
}
double Easing::easeInOutCirc(double t) {
    return inOut(&easeInCirc, t);
}

// Negative until t passes BACK / (BACK + 1), about 0.63: at 0.5 it is roughly -0.088. Whatever
// receives the value must accept results outside 0 to 1.
double Easing::easeInBack(double t) {
    return t * t * ((BACK + 1) * t - BACK);
}
double Easing::easeOutBack(double t) {
    return 1 - easeInBack(1 - t);
}
double Easing::easeInOutBack(double t) {
    // The in-out form overshoots by the same fraction of its half as the simple forms.
    constexpr double s = BACK * 1.525;
    if (t < 0.5) {
        double u = t * 2;
        return u * u * ((s + 1) * u - s) / 2;
    }
    // u runs from -1 to 0 here, which takes the result from 0.5 to 1.
    double u = t * 2 - 2;
    return (u * u * ((s + 1) * u + s) + 2) / 2;
}

double Easing::easeOutElastic(double t) {
    // The formula alone would end near 1.0005, so the ends are fixed values.
    if (t <= 0 || t >= 1) {
        return t <= 0 ? 0 : 1;
    }
    constexpr double period = 0.3;
    // A quarter period of shift puts the sine at -1 for t = 0, so the curve starts from 0. At 0.15
    // the sine is 1 and the result about 1.35.
    constexpr double shift = period / 4;
    return std::pow(2.0, -10 * t) * std::sin((t - shift) * (2 * PI) / period) + 1;
}
double Easing::easeInElastic(double t) {
    return 1 - easeOutElastic(1 - t);
}
double Easing::easeInOutElastic(double t) {
    if (t <= 0 || t >= 1) {
        return t <= 0 ? 0 : 1;
    }
    constexpr double period = 0.45;
    constexpr double shift = period / 4;
    // u is 0 at the midpoint, where the sine is -1 and both arms give 0.5.
    double u = t * 2 - 1;
    if (u < 0) {
        return -0.5 * std::pow(2.0, 10 * u) * std::sin((u - shift) * (2 * PI) / period);
    }
    return 0.5 * std::pow(2.0, -10 * u) * std::sin((u - shift) * (2 * PI) / period) + 1;
}

double Easing::easeOutBounce(double t) {
    // n is d squared, which makes the arcs meet at 1: the first ends at n / (d * d), the second at
    // 0.25 + 0.75, the third at 0.0625 + 0.9375. Changing only one of the two opens jumps between
    // them.
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1 / d) {
        return n * t * t;
    }
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}
double Easing::easeInBounce(double t) {
    return 1 - easeOutBounce(1 - t);
}
double Easing::easeInOutBounce(double t) {
    return inOut(&easeInBounce, t);
}

}  // namespace rt
