#pragma once

#include <vector>

namespace velto {

// Sums a spectrum frame into bands for the visualisers.
class SpectrumBands {
  public:
    // n bands of w = floor(L / n) consecutive values each, band k the signed sum of values
    // k*w .. (k+1)*w - 1; the last L - n*w values are left out, and a frame shorter than n gives
    // zeros. `out` is resized to n (its storage is reused from frame to frame).
    static void sampleData(const std::vector<double>& frame, int n, std::vector<double>& out);
    // The loudness of a frame from its band sums: (clamp(mean |band| / 3, 0, 1.2))^2.
    static double level(const std::vector<double>& bands);
};

}  // namespace velto
