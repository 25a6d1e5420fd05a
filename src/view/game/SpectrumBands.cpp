/*
 * Reduces a frame to a few band sums, then reduces those to one loudness figure.
 */
#include "view/game/SpectrumBands.h"

#include <algorithm>
#include <cmath>

namespace velto {

void SpectrumBands::sampleData(const std::vector<double>& frame, int n, std::vector<double>& out) {
    out.assign(std::size_t(n), 0.0);
    // Ten values in four bands give w = 2, so the last two are unread. The test on n avoids
    // dividing by zero.
    const std::size_t w = n > 0 ? frame.size() / std::size_t(n) : 0;
    if (w == 0) {
        return;
    }
    for (int k = 0; k < n; ++k) {
        double sum = 0;
        const std::size_t from = std::size_t(k) * w;
        for (std::size_t i = from; i < from + w; ++i) {
            sum += frame[i];
        }
        out[std::size_t(k)] = sum;
    }
}

double SpectrumBands::level(const std::vector<double>& bands) {
    if (bands.empty()) {
        return 0;
    }
    double m = 0;
    for (double b : bands) {
        m += std::abs(b);
    }
    m /= double(bands.size());
    // A mean of 1.5 gives 0.25; from 3.6 upwards the result stays at 1.44.
    const double l = std::clamp(m / 3, 0.0, 1.2);
    return l * l;
}

}  // namespace velto
