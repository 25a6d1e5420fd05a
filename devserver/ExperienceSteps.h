#pragma once

#include <string>
#include <vector>

#include "platform/core/Value.h"

namespace devserver {

// The experience thresholds of the levels, as the configuration announces them, and the
// experience gauge of an end-of-game result drawn over them.
class ExperienceSteps {
  public:
    // What an account holds before its first game.
    static constexpr double START = 120;

    static const std::vector<double>& all();
    // The thresholds as the configuration's comma list.
    static std::string text();
    // The number of thresholds that `xp` reaches.
    static int levelOf(double xp);
    // The gauge of a game that brought `gain` to `oldXp`: bounded by the thresholds around the
    // old value, with one token for each level gained.
    static rt::Value stat(double oldXp, double gain);
};

}  // namespace devserver
