/*
 * Draws a smoothed spectrum as bars that grow up or down from the middle of a bitmap. draw()
 * averages the bands with lastSamples_ and calls setBarHeight() from left to right, an order that
 * matters because each bar is also averaged with its left neighbour through lastValue_.
 */
#include "view/game/EqualizerPsyche.h"

#include <algorithm>
#include <cmath>

#include "utils/Updater.h"
#include "view/game/SpectrumBands.h"

namespace velto {

std::shared_ptr<EqualizerPsyche> EqualizerPsyche::create() {
    return std::shared_ptr<EqualizerPsyche>(new EqualizerPsyche());
}

const BitmapEqualizer::Gradient& EqualizerPsyche::createGradientArray() {
    static const Gradient g = gradient({{0x17B3B3, 0},
                                        {0xB5BD15, 42},
                                        {0xC9C527, 84},
                                        {0xA23E98, 127},
                                        {0x2B92A8, 169},
                                        {0x9D6028, 212},
                                        {0xA89D1A, 255}});
    return g;
}

void EqualizerPsyche::init() {
    createSurface(512, 300, -256, -150, true);
    setBlendMode(rt::BlendMode::ADD);
    lastSamples_.fill(0);
    gradientIndex_ = 0;
    // The result is not needed here; the call makes sure that the shared table is built before the
    // first bar is drawn.
    createGradientArray();
}

void EqualizerPsyche::draw(const std::vector<double>* frame) {
    if (!data_) {
        return;
    }
    // The first bar has no left neighbour, so it must not blend with the last bar of the frame
    // before.
    lastValue_ = 0;
    darken(0.4);
    if (!frame) {
        clearSurface();
        return;
    }
    SpectrumBands::sampleData(*frame, NB_SAMPLES, bands_);
    const double level = SpectrumBands::level(bands_);
    // Band 0 is left out, and the last bar only closes the curve at half its neighbour's value.
    for (int k = 1; k < NB_SAMPLES; ++k) {
        // The stored value is the smoothed one, so a band that jumps from 0 to a steady 40 is
        // drawn at 20, 30, 35 and so on.
        double v = (bands_[std::size_t(k)] + lastSamples_[std::size_t(k)]) / 2;
        if (k == NB_SAMPLES - 1) {
            v = 0;
        }
        lastSamples_[std::size_t(k)] = v;
        setBarHeight(k, v, level);
    }
    // Drawn after the bars so that the line covers their inner ends.
    data_->fillRect({0, 149, 512, 2}, 0xFFFFFFFF);
    bitmap_->invalidate();
}

void EqualizerPsyche::setBarHeight(int k, double v, double level) {
    const double s = 5 * v;
    // With the neighbour at -20 and v = -8, s is -40 and mid is -30, so the bar's top lies at 120.
    const double mid = (lastValue_ + s) / 2;
    const double top = 150 + std::min(mid, 0.0);
    const double h = std::abs(mid * level);
    // The remainder keeps the entry between 0 and 254: index 200 and bar 10 give 300 % 255 = 45.
    const int entry = (int(std::floor(gradientIndex_)) + 10 * k) % 255;
    const rt::Rect r{(k - 0.5) * 16, top, 16, h};
    data_->fillRect(r, 0xFF000000 | createGradientArray()[std::size_t(entry)]);
    // Only the three rows at the bar's outer end keep full strength; a bar of 3 or less would
    // leave nothing to fade.
    if (h > 3) {
        const rt::Rect soft =
            mid < 0 ? rt::Rect{r.x, r.y + 3, r.width, h - 3} : rt::Rect{r.x, r.y, r.width, h - 3};
        fadeRect(soft, 0.3);
    }
    lastValue_ = s;
    // This runs once per bar, so 31 bars move the gradient by 3.1 entries a frame at a ratio of 1.
    gradientIndex_ += 0.1 * Updater::ratio();
    if (gradientIndex_ >= 256) {
        gradientIndex_ = 0;
    }
}

}  // namespace velto
