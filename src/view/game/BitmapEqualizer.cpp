#include "view/game/BitmapEqualizer.h"

#include <cairo.h>

#include <algorithm>
#include <cstddef>

namespace velto {

BitmapEqualizer::Gradient BitmapEqualizer::gradient(
    const std::vector<std::pair<std::uint32_t, int>>& stops) {
    Gradient g{};
    for (int i = 0; i < 256; ++i) {
        std::size_t s = 0;
        while (s + 1 < stops.size() && stops[s + 1].second < i) {
            ++s;
        }
        const auto& [c0, p0] = stops[s];
        const auto& [c1, p1] = s + 1 < stops.size() ? stops[s + 1] : stops[s];
        const double t = p1 > p0 ? std::clamp(double(i - p0) / (p1 - p0), 0.0, 1.0) : 0.0;
        std::uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const double a = (c0 >> shift) & 0xFF, b = (c1 >> shift) & 0xFF;
            out |= std::uint32_t(a + (b - a) * t + 0.5) << shift;
        }
        g[std::size_t(i)] = out;
    }
    return g;
}

void BitmapEqualizer::createSurface(int width, int height, double x, double y, bool smoothing) {
    data_ = rt::BitmapData::create(width, height, true, 0);
    bitmap_ = rt::Bitmap::create(data_, smoothing);
    bitmap_->setPosition(x, y);
    addChild(bitmap_);
}

void BitmapEqualizer::freeSurface() {
    if (bitmap_) {
        removeChild(bitmap_.get());
        bitmap_.reset();
    }
    if (data_) {
        data_->dispose();
        data_.reset();
    }
}

void BitmapEqualizer::darken(double factor) {
    cairo_t* cr = cairo_create(data_->surface());
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_rgba(cr, 0, 0, 0, factor);
    cairo_paint(cr);
    cairo_destroy(cr);
    data_->markChanged();
    bitmap_->invalidate();
}

void BitmapEqualizer::clearSurface() {
    data_->fillRect(data_->rect(), 0);
    bitmap_->invalidate();
}

void BitmapEqualizer::compositeOverItself() {
    cairo_surface_t* s = data_->surface();
    cairo_surface_flush(s);
    unsigned char* bytes = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < data_->height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bytes + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < data_->width(); ++x) {
            const std::uint32_t p = row[x];
            if (p == 0) {
                continue;
            }
            // Premultiplied: every channel c becomes c + c * (1 - a).
            const std::uint32_t keep = 255 - (p >> 24);
            std::uint32_t out = 0;
            for (int shift = 0; shift <= 24; shift += 8) {
                const std::uint32_t c = (p >> shift) & 0xFF;
                out |= std::min<std::uint32_t>(255, c + (c * keep + 127) / 255) << shift;
            }
            row[x] = out;
        }
    }
    cairo_surface_mark_dirty(s);
    data_->markChanged();
    bitmap_->invalidate();
}

}  // namespace velto
