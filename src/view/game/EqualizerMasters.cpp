/*
 * Draws one floating block per band on a bitmap. The init call must come before any draw: it
 * creates the surface and picks the random block sizes, which then stay fixed while draw passes
 * each frame through the smoothing helper to setBarHeight.
 */
#include "view/game/EqualizerMasters.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "view/game/EqualizerRandom.h"
#include "view/game/SpectrumBands.h"

namespace velto {

std::shared_ptr<EqualizerMasters> EqualizerMasters::create() {
    return std::shared_ptr<EqualizerMasters>(new EqualizerMasters());
}

void EqualizerMasters::init() {
    createSurface(SIZE, 400, -400, -300);
    setBlendMode(rt::BlendMode::HARDLIGHT);
    std::uniform_real_distribution<double> size(40, 100);
    for (double& s : sampleSizes_) {
        s = size(EqualizerRandom::engine());
    }
    lastSamples_.fill(0);
}

void EqualizerMasters::draw(const std::vector<double>* frame) {
    drawSmoothedBars(frame, lastSamples_,
                     [this](int k, double v, double level) { setBarHeight(k, v, level); });
}

void EqualizerMasters::setBarHeight(int k, double v, double level) {
    // The clamp keeps block centres between y 50 and 350.
    const double offset = std::clamp(4 * v, -150.0, 150.0);
    const double h = sampleSizes_[std::size_t(k)] * level;
    const double w = double(SIZE) / NB_SAMPLES;
    const auto alpha =
        std::uint32_t(std::max(0.0, 136 * std::cos((k - 11) * std::numbers::pi / 22)));
    data_->fillRect({3 + k * w, 200 + offset - h / 2, w - 6, h}, alpha << 24 | 0xEFBE4B);
}

}  // namespace velto
