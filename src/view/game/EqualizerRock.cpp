/*
 * Draws a spectrum as framed blocks that ride up and down about the middle of a bitmap. init()
 * gives each block a random size that it keeps until the next init(); draw() leaves the smoothing
 * to the base class, which works on lastSamples_ and hands the values to setBarHeight().
 */
#include "view/game/EqualizerRock.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "utils/Updater.h"
#include "view/game/EqualizerRandom.h"
#include "view/game/SpectrumBands.h"

namespace velto {

std::shared_ptr<EqualizerRock> EqualizerRock::create() {
    return std::shared_ptr<EqualizerRock>(new EqualizerRock());
}

const BitmapEqualizer::Gradient& EqualizerRock::createGradientArray() {
    static const Gradient g = gradient({{0xFF240C, 0},
                                        {0x5D0A06, 51},
                                        {0xFF7F0D, 102},
                                        {0xFFFE39, 153},
                                        {0xE43F2C, 204},
                                        {0xFF240C, 255}});
    return g;
}

void EqualizerRock::init() {
    createSurface(512, 300, -256, -150);
    std::uniform_real_distribution<double> size(40, 100);
    for (double& s : sampleSizes_) {
        s = size(EqualizerRandom::engine());
    }
    lastSamples_.fill(0);
    gradientIndex_ = 0;
    createGradientArray();
}

void EqualizerRock::draw(const std::vector<double>* frame) {
    drawSmoothedBars(frame, lastSamples_,
                     [this](int k, double v, double level) { setBarHeight(k, v, level); });
}

void EqualizerRock::setBarHeight(int k, double v, double level) {
    // The band moves the block and the level sizes it: v = 20, size 80 and level 0.5 give an
    // offset of 60 and a height of 40, so the block spans 190 to 230.
    const double offset = std::clamp(3 * v, -100.0, 100.0);
    const double h = sampleSizes_[std::size_t(k)] * level;
    const double w = 512.0 / NB_SAMPLES;
    const rt::Rect r{k * w, 150 + offset - h / 2, w, h};
    data_->fillRect(r, 0xFFFFFFFF);
    const int entry = (int(std::floor(gradientIndex_)) + 10 * k) % 255;
    // The white rectangle shows as a 2 pixel frame round the fill; a block of 4 or less has no
    // inside and stays white.
    if (r.width > 4 && r.height > 4) {
        data_->fillRect({r.x + 2, r.y + 2, r.width - 4, r.height - 4},
                        0xFF000000 | createGradientArray()[std::size_t(entry)]);
    }
    // Advances per block drawn, not per frame, so the blocks of one frame already differ slightly
    // in index.
    gradientIndex_ += 0.1 * Updater::ratio();
    if (gradientIndex_ >= 256) {
        gradientIndex_ = 0;
    }
}

}  // namespace velto
