/*
 * Draws, measures and hit-tests a shared BitmapData, invalidating itself when its data or
 * smoothing is replaced.
 */
#include "platform/display/Bitmap.h"

namespace rt {

std::shared_ptr<Bitmap> Bitmap::create(BitmapDataPtr data, bool smoothing) {
    auto b = std::shared_ptr<Bitmap>(new Bitmap());
    b->data_ = std::move(data);
    b->smoothing_ = smoothing;
    return b;
}

// Invalidates even when given the same data again, unlike setSmoothing.
void Bitmap::setBitmapData(BitmapDataPtr data) {
    data_ = std::move(data);
    invalidate();
}

void Bitmap::setSmoothing(bool v) {
    if (v != smoothing_) {
        smoothing_ = v;
        invalidate();
    }
}

void Bitmap::drawContent(Canvas& canvas, const RenderContext& ctx) const {
    if (data_ && data_->width() > 0 && data_->height() > 0) {
        // Smoothing needs both this bitmap's flag and the context's consent.
        canvas.drawBitmap(*data_, smoothing_ && ctx.smoothing, ctx.alpha);
    }
}

Rect Bitmap::contentBounds() const {
    if (!data_) {
        return {};
    }
    return data_->rect();
}

bool Bitmap::hitTestContent(double x, double y) const {
    return contentBounds().contains(x, y);
}

}  // namespace rt
