/*
 * Keeps a rendered picture, its offset from the view's centre and the display object showing it in
 * step, and can draw the same picture into another bitmap.
 */
#include "platform/three/RenderLayer.h"

#include "platform/display/Bitmap.h"

namespace rt {

RenderLayer::RenderLayer() : display_(Bitmap::create(nullptr, true)) {}

void RenderLayer::drawInto(BitmapData& target, const Matrix& matrix, bool smoothing) const {
    if (!bitmap_ || bitmap_->width() == 0) {
        return;
    }
    // The offset goes first, so `matrix` works on coordinates centred on the view.
    target.draw(*bitmap_, Matrix::translation(offset_.x, offset_.y).then(matrix), nullptr,
                BlendMode::NORMAL, nullptr, smoothing);
}

void RenderLayer::setPicture(BitmapDataPtr bitmap, Point offset, Point viewCentre) {
    bitmap_ = std::move(bitmap);
    offset_ = offset;
    display_->setBitmapData(bitmap_);
    display_->setX(viewCentre.x + offset.x);
    display_->setY(viewCentre.y + offset.y);
}

}  // namespace rt
