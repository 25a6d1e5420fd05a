/*
 * Paints a spectrum frame as 32 bars on a bitmap that is dimmed, not wiped, between frames, so
 * older bars linger. Drawing needs the surface made by init(); before that, or after dispose(),
 * draw() returns at once.
 */
#include "view/game/EqualizerPlaylists.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "view/game/SpectrumBands.h"

namespace velto {

std::shared_ptr<EqualizerPlaylists> EqualizerPlaylists::create() {
    return std::shared_ptr<EqualizerPlaylists>(new EqualizerPlaylists());
}

EqualizerPlaylists::EqualizerPlaylists() {
    createRainbowGradientArray();
    setScaleY(2);
}

const BitmapEqualizer::Gradient& EqualizerPlaylists::createRainbowGradientArray() {
    static const Gradient g = gradient(
        {{0xFF0000, 0}, {0xFFFF00, 64}, {0x00FF00, 128}, {0x00FFFF, 192}, {0xFF0000, 255}});
    return g;
}

void EqualizerPlaylists::init() {
    createSurface(800, 200, -400, -100);
}

void EqualizerPlaylists::dispose() {
    freeSurface();
}

void EqualizerPlaylists::draw(const std::vector<double>* frame) {
    if (!data_) {
        return;
    }
    // Moves on even when there is no frame, so the colour is elsewhere when the music returns.
    gradientIndex_ = (gradientIndex_ + 1) % 256;
    if (!frame) {
        clearSurface();
        return;
    }
    darken(0.5);
    SpectrumBands::sampleData(*frame, NB_SAMPLES, bands_);
    const std::uint32_t rgb = createRainbowGradientArray()[std::size_t(gradientIndex_)];
    for (int k = 0; k < NB_SAMPLES; ++k) {
        const double v = bands_[std::size_t(k)];
        // Bars fade towards the sides: k = 16 gets the full 136, k = 31 gets 13 and k = 0 gets 0.
        // The max keeps a rounding error below zero out of the unsigned conversion.
        const auto alpha =
            std::uint32_t(std::max(0.0, 136 * std::cos((k - 16) * std::numbers::pi / 32)));
        // A rectangle needs a positive height, so a negative band starts above the line: v = -30
        // covers 70 to 100.
        const rt::Rect r =
            v > 0 ? rt::Rect{25.0 * k, 100, 25, v} : rt::Rect{25.0 * k, 100 + v, 25, -v};
        data_->fillRect(r, alpha << 24 | rgb);
    }
    compositeOverItself();
}

}  // namespace velto
