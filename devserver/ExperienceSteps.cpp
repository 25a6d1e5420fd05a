/*
 * Counts levels against one ascending table of thresholds, which the text list, the level count
 * and the gauge all read, so the three cannot disagree.
 */
#include "ExperienceSteps.h"

#include <algorithm>

namespace devserver {

const std::vector<double>& ExperienceSteps::all() {
    static const std::vector<double> steps = {0,    100,  250,   500,   1000,  2000,  3500,
                                              5500, 8000, 11000, 15000, 20000, 26000, 33000};
    return steps;
}

std::string ExperienceSteps::text() {
    std::string out;
    for (double s : all()) {
        out += (out.empty() ? "" : ",") + rt::Value::numberToString(s);
    }
    return out;
}

int ExperienceSteps::levelOf(double xp) {
    const auto& steps = all();
    return static_cast<int>(
        std::count_if(steps.begin(), steps.end(), [xp](double s) { return xp >= s; }));
}

rt::Value ExperienceSteps::stat(double oldXp, double gain) {
    const auto& steps = all();
    auto at = [&steps](int i) {
        // Past the last threshold the gauge keeps the width of the last level.
        int last = static_cast<int>(steps.size()) - 1;
        // Level 14 asks for index 14, one past the end: 33000 + 1 * 7000 = 40000.
        return i <= last ? steps[static_cast<std::size_t>(i)]
                         : steps.back() + (i - last) * (steps.back() - steps[steps.size() - 2]);
    };
    // With oldXp 120 and gain 200 the level is 2, so floor is 100, step 250 and next 500; the new
    // value 320 reaches three thresholds, which gives one token.
    int level = levelOf(oldXp);
    // A negative value reaches no threshold and has level 0, hence the clamp.
    double floor = at(std::max(level - 1, 0));
    double newXp = oldXp + gain;
    return rt::Value::object({{"old", oldXp},
                              {"new", newXp},
                              {"floor", floor},
                              {"step", at(level)},
                              {"next", at(level + 1)},
                              {"delta", gain},
                              {"nbTokens", std::max(0, levelOf(newXp) - level)}});
}

}  // namespace devserver
