#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The named easing curves: a curve maps the elapsed fraction of a tween (0..1) to the fraction
// of the change applied. Names are "linear" and "easein" / "easeout" / "easeinout" followed by
// a family (quad, cubic, quart, quint, sine, expo, circ, back, elastic, bounce), any case.
class Easing {
  public:
    using Curve = double (*)(double);

    // The curve of a name; nullptr for a name that is none.
    static Curve byName(std::string_view name);
    // The curve of tweens that name none, or name one that does not exist.
    static Curve defaultCurve();
    static constexpr const char* DEFAULT_NAME = "easeoutquad";
    // The value of a named curve at t; an unknown name uses the default curve.
    static double apply(std::string_view name, double t);
    // Every known name, in lower case.
    static std::vector<std::string> names();

    static double linear(double t) { return t; }
    static double easeInQuad(double t);
    static double easeOutQuad(double t);
    static double easeInOutQuad(double t);
    static double easeInCubic(double t);
    static double easeOutCubic(double t);
    static double easeInOutCubic(double t);
    static double easeInQuart(double t);
    static double easeOutQuart(double t);
    static double easeInOutQuart(double t);
    static double easeInQuint(double t);
    static double easeOutQuint(double t);
    static double easeInOutQuint(double t);
    static double easeInSine(double t);
    static double easeOutSine(double t);
    static double easeInOutSine(double t);
    static double easeInExpo(double t);
    static double easeOutExpo(double t);
    static double easeInOutExpo(double t);
    static double easeInCirc(double t);
    static double easeOutCirc(double t);
    static double easeInOutCirc(double t);
    static double easeInBack(double t);
    static double easeOutBack(double t);
    static double easeInOutBack(double t);
    static double easeInElastic(double t);
    static double easeOutElastic(double t);
    static double easeInOutElastic(double t);
    static double easeInBounce(double t);
    static double easeOutBounce(double t);
    static double easeInOutBounce(double t);
};

}  // namespace rt
