#include "platform/display/Bitmap.h"

#include "platform/display/CoverageFill.h"

namespace rt {

std::shared_ptr<Bitmap> Bitmap::create(BitmapDataPtr data, bool smoothing) {
    auto b = std::shared_ptr<Bitmap>(new Bitmap());
    b->data_ = std::move(data);
    b->smoothing_ = smoothing;
    return b;
}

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

void Bitmap::drawContent(cairo_t* cr, const RenderContext& ctx) const {
    if (!data_ || data_->width() == 0 || data_->height() == 0) {
        return;
    }
    cairo_set_source_surface(cr, data_->surface(), 0, 0);
    cairo_pattern_t* p = cairo_get_source(cr);
    cairo_pattern_set_filter(
        p, smoothing_ && ctx.smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    // Padding keeps smoothed edges from fading into transparency.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    if (!CoverageFill::axisAligned(cr)) {
        // Turned: cairo would sample the picture once per scanline of the fill.
        CoverageFill fill(cr, data_->rect());
        if (fill.empty()) {
            return;
        }
        if (cairo_t* m = fill.context()) {
            cairo_rectangle(m, 0, 0, data_->width(), data_->height());
            if (ctx.alpha < 1) {
                cairo_set_source_rgba(m, 0, 0, 0, ctx.alpha);
            }
            cairo_fill(m);
            fill.composite();
            return;
        }
    }
    cairo_rectangle(cr, 0, 0, data_->width(), data_->height());
    if (ctx.alpha >= 1) {
        cairo_fill(cr);
    } else {
        cairo_save(cr);
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, ctx.alpha);
        cairo_restore(cr);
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
