/*
 * Turns each spectrum frame into the heights of ten masks, one for each column of tiles. The
 * constructor finds the masks, init() lays out the wall with its columns dark, and draw() raises
 * the columns that got louder and starts a tween that lowers them again. Both directions end in
 * onBarUpdate(), which sizes a mask from targetScale_.
 */
#include "view/game/EqualizerNC.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "platform/display/MovieClip.h"
#include "platform/tween/Tweener.h"
#include "view/game/EqualizerRandom.h"
#include "view/game/SpectrumBands.h"

namespace velto {

std::shared_ptr<EqualizerNC> EqualizerNC::create() {
    return std::shared_ptr<EqualizerNC>(new EqualizerNC());
}

EqualizerNC::EqualizerNC() : SymbolClip("mcEqualizerNC") {
    for (int k = 0; k < NB_COLUMNS; ++k) {
        masks_[std::size_t(k)] = bind<rt::DisplayObject>("f" + std::to_string(k) + ".theMask");
    }
}

EqualizerNC::~EqualizerNC() {
    dispose();
}

void EqualizerNC::init() {
    std::uniform_int_distribution<int> look(1, 4);
    rt::GlowFilter glow;
    glow.color = 0xFFFFFF;
    glow.alpha = 1;
    glow.blurX = glow.blurY = 10;
    glow.strength = 1;
    glow.quality = 1;
    glow.inner = true;
    for (int k = 0; k < NB_COLUMNS; ++k) {
        auto column = bind<rt::DisplayObjectContainer>("f" + std::to_string(k));
        for (const auto& child : column->children()) {
            if (auto tile = std::dynamic_pointer_cast<rt::MovieClip>(child)) {
                tile->gotoAndStop(look(EqualizerRandom::engine()));
                tile->setFilters({glow});
            }
        }
        masks_[std::size_t(k)]->setScaleY(0);
        targetScale_[std::size_t(k)] = 0;
    }
    setRotationX(280);
    setPosition(10, 180);
    setPerspectiveProjection(rt::PerspectiveProjection{55, {30, 170}});
    setScaleX(1.3);
    setScaleY(2);
    setBlendMode(rt::BlendMode::MULTIPLY);
}

void EqualizerNC::draw(const std::vector<double>* frame) {
    if (frame) {
        SpectrumBands::sampleData(*frame, NB_COLUMNS, bands_);
    } else {
        bands_.assign(NB_COLUMNS, 0.0);
    }
    for (int k = 0; k < NB_COLUMNS; ++k) {
        // Full scale is a band of 128 either way: a band of -64 gives 192 / 384 = 0.5, and
        // anything beyond 128 is held at 1.
        const double s = std::clamp(std::abs(3 * bands_[std::size_t(k)]) / 384, 0.0, 1.0);
        double& target = targetScale_[std::size_t(k)];
        // A level no higher than the present one leaves the running fall alone, so silence, which
        // gives 0, lets the columns sink instead of cutting them off.
        if (s <= target) {
            continue;
        }
        target = s;
        // A higher level restarts the column's fall from there (the new tween replaces it).
        rt::Tweener::value(
            time_, masks_[std::size_t(k)].get(), "targetScale", [&target] { return target; },
            [&target](double v) { target = v; }, 0, FALL_TIME)
            .ease(&rt::Easing::easeInQuad)
            .onUpdate([this, k] { onBarUpdate(k); });
        onBarUpdate(k);
    }
}

void EqualizerNC::onBarUpdate(int column) {
    // Flooring moves the mask in whole steps of one eighth: 0.5 gives 5 / 8 = 0.625, 1 gives 10 /
    // 8 = 1.25, and a value below 0.1 gives 0.
    masks_[std::size_t(column)]->setScaleY(std::floor(10 * targetScale_[std::size_t(column)]) / 8);
}

void EqualizerNC::dispose() {
    // The tweens hold this and a reference into targetScale_, so they have to end before the
    // object goes.
    time_.end();
}

}  // namespace velto
