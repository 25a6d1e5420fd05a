#pragma once

#include <string_view>

namespace rt {

// An object whose numeric properties a tween can drive by name ("x", "alpha", "frame" ...).
class Tweenable {
  public:
    virtual ~Tweenable() = default;
    // The current value of a property; 0 for a name the object does not know.
    virtual double getTweenProperty(std::string_view name) const = 0;
    // Sets a property; a name the object does not know is ignored.
    virtual void setTweenProperty(std::string_view name, double value) = 0;
};

}  // namespace rt
