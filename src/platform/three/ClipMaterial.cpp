/*
 * Renders a display object into a bitmap and hands it to the base material. Creation draws once;
 * after that prepare() redraws only for an animated material, and drawBitmap() may be called
 * directly. The flags are plain settings, so a change to transparency or precision shows at the
 * next draw.
 */
#include "platform/three/ClipMaterial.h"

#include <algorithm>
#include <cmath>

#include "platform/display/MovieClip.h"
#include "platform/render/DrawToBitmap.h"
#include "platform/three/PropertyText.h"

namespace rt {

std::shared_ptr<ClipMaterial> ClipMaterial::create(DisplayObjectPtr clip, bool transparent,
                                                   bool animated, bool precise) {
    auto m = std::shared_ptr<ClipMaterial>(
        new ClipMaterial(std::move(clip), transparent, animated, precise));
    m->drawBitmap();
    return m;
}

ClipMaterial::ClipMaterial(DisplayObjectPtr clip, bool transparent, bool animated, bool precise)
    : BitmapMaterial(Kind::CLIP, nullptr),
      clip_(std::move(clip)),
      transparent_(transparent),
      animated_(animated),
      precise_(precise) {}

void ClipMaterial::drawBitmap() {
    if (!clip_) {
        return;
    }
    Rect b = clip_->getBounds(clip_.get());
    // The size runs from the origin to the far edge: bounds at x = 10 with width 50 give 60
    // pixels. The lower limit of 1 keeps empty bounds from asking for a bitmap without area.
    int w = std::clamp(int(std::ceil(b.x + b.width)), 1, MAX_SIZE);
    int h = std::clamp(int(std::ceil(b.y + b.height)), 1, MAX_SIZE);
    auto bd = bitmap();
    // The bitmap is reused while size and transparency match, and wiped first so the previous
    // drawing does not show through.
    if (!bd || bd->width() != w || bd->height() != h || bd->transparent() != transparent_) {
        bd = BitmapData::create(w, h, transparent_, transparent_ ? 0 : 0xFFFFFFFF);
    } else {
        bd->fillRect(bd->rect(), transparent_ ? 0 : 0xFFFFFFFF);
    }
    // The clip's own colour transform is its tint.
    drawToBitmap(*bd, *clip_, {}, &clip_->colorTransform(), BlendMode::NORMAL, nullptr, !precise_);
    setBitmap(bd);
    auto* mc = dynamic_cast<MovieClip*>(clip_.get());
    drawnFrame_ = mc ? mc->currentFrame() : 0;
}

void ClipMaterial::prepare() {
    if (!animated_ || !clip_) {
        return;
    }
    auto* mc = dynamic_cast<MovieClip*>(clip_.get());
    // A stopped clip still on the frame last drawn is skipped. An object that is no MovieClip has
    // no frame to compare, so it is drawn each time.
    if (!mc || mc->currentFrame() != drawnFrame_ || mc->isPlaying()) {
        drawBitmap();
    }
}

void ClipMaterial::destroy() {
    BitmapMaterial::destroy();
    // Without a clip, later calls to prepare() and drawBitmap() return at once.
    clip_.reset();
}

bool ClipMaterial::setProperty(std::string_view name, std::string_view value) {
    if (name == "transparent") {
        transparent_ = PropertyText::flag(value);
    } else if (name == "animated") {
        animated_ = PropertyText::flag(value);
    } else if (name == "precise") {
        precise_ = PropertyText::flag(value);
    } else {
        return BitmapMaterial::setProperty(name, value);
    }
    return true;
}

}  // namespace rt
