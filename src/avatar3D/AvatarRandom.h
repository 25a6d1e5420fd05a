#pragma once

#include <functional>

namespace velto {

// The draws of avatar dressing, replaceable so that tests choose them.
class AvatarRandom {
  public:
    // Uniform in [0, 1).
    static double next();
    // A whole number from 0 to n - 1 (0 when n <= 0).
    static int below(int n);
    // Null goes back to the system's own draw.
    static void set(std::function<double()> random);
};

}  // namespace velto
