/*
 * Keeps a surface of premultiplied pixels, shown through a child bitmap, that visualisers draw
 * into frame after frame. drawSmoothedBars runs one frame: it fades the previous picture, smooths
 * the bands, has the caller's function draw each bar, then composites the surface over itself.
 * createSurface has to come before the drawing methods, and freeSurface undoes it.
 */
#include "view/game/BitmapEqualizer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "view/game/SpectrumBands.h"

namespace velto {

// Needs at least one stop, with positions in ascending order. Indexes before the first stop take
// its colour, and those after the last stop take the last colour.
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
        // Between black at 0 and 0xFF0000 at 255, index 128 gives t = 128/255 and a red of 128.
        // Past the last stop both ends are the same stop, so t is 0 and nothing is divided by
        // zero.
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
        // The bitmap goes before the data it shows is disposed. Empty pointers are skipped, so a
        // second call does nothing.
        removeChild(bitmap_.get());
        bitmap_.reset();
    }
    if (data_) {
        data_->dispose();
        data_.reset();
    }
    scratch_.reset();
}

void BitmapEqualizer::darken(double factor) {
    cairo_t* cr = cairo_create(data_->surface());
    // DEST_IN multiplies the stored channels by the source's alpha; as they are premultiplied, the
    // pixel fades without changing colour. A factor of 0.4 turns a stored 200 into 80.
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

namespace {
// Two 8-bit channels held in the 0x00FF00FF lanes, each times k / 255, rounded.
std::uint32_t scaleLanes(std::uint32_t lanes, std::uint32_t k) {
    // A lane reaches at most 255 * 255 + 128 = 65153, which fits its 16 bits, so nothing carries
    // into the other lane. For 200 and k = 128, t is 25728, and adding t >> 8 = 100 before the
    // last shift gives 100.
    const std::uint32_t t = lanes * k + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}
// A premultiplied pixel with every channel times k / 255.
std::uint32_t scalePixel(std::uint32_t p, std::uint32_t k) {
    return scaleLanes(p & 0x00FF00FFu, k) | scaleLanes((p >> 8) & 0x00FF00FFu, k) << 8;
}
}  // namespace

void BitmapEqualizer::compositeOverItself() {
    // Source over destination with the surface as both: a copy of it drawn over it, so that
    // the blending runs in the drawing library's vector code.
    if (!scratch_ || scratch_->width() != data_->width() || scratch_->height() != data_->height()) {
        scratch_ = rt::BitmapData::create(data_->width(), data_->height(), true, 0);
    }
    cairo_surface_t* s = data_->surface();
    cairo_surface_t* copy = scratch_->surface();
    // Cairo may still have drawing pending, so both surfaces are flushed before their bytes are
    // touched directly.
    cairo_surface_flush(s);
    cairo_surface_flush(copy);
    std::memcpy(cairo_image_surface_get_data(copy), cairo_image_surface_get_data(s),
                std::size_t(cairo_image_surface_get_stride(s)) * std::size_t(data_->height()));
    cairo_surface_mark_dirty(copy);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, copy, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    data_->markChanged();
    bitmap_->invalidate();
}

void BitmapEqualizer::fadeRect(const rt::Rect& r, double factor) {
    // Edges are rounded, then clipped to the surface, with the right and bottom ones exclusive: x
    // = -3 and width = 10 cover columns 0 to 6.
    const int x0 = std::max(0, int(std::round(r.x)));
    const int y0 = std::max(0, int(std::round(r.y)));
    const int x1 = std::min(data_->width(), int(std::round(r.x + r.width)));
    const int y1 = std::min(data_->height(), int(std::round(r.y + r.height)));
    if (x0 >= x1 || y0 >= y1) {
        return;
    }
    const auto k = std::uint32_t(std::clamp(factor, 0.0, 1.0) * 255 + 0.5);
    cairo_surface_t* s = data_->surface();
    cairo_surface_flush(s);
    unsigned char* bytes = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(bytes + std::ptrdiff_t(y) * stride);
        for (int x = x0; x < x1; ++x) {
            row[x] = scalePixel(row[x], k);
        }
    }
    cairo_surface_mark_dirty(s);
    data_->markChanged();
}

void BitmapEqualizer::drawSmoothedBars(const std::vector<double>* frame, std::span<double> last,
                                       const std::function<void(int, double, double)>& bar) {
    if (!data_) {
        return;
    }
    darken(0.4);
    if (!frame) {
        clearSurface();
        return;
    }
    const int n = static_cast<int>(last.size());
    SpectrumBands::sampleData(*frame, n, bands_);
    const double level = SpectrumBands::level(bands_);
    for (int k = 0; k < n; ++k) {
        // Half of the old value stays: a band that jumps from 0 to 0.8 shows 0.4, then 0.6, then
        // 0.7. The caller has to keep `last` between frames for this to work.
        const double v = (bands_[std::size_t(k)] + last[std::size_t(k)]) / 2;
        last[std::size_t(k)] = v;
        bar(k, v, level);
    }
    // An opaque pixel that no bar redraws falls to 0.4 in darken and rises to 0.64 here, so the
    // trail lasts longer than darken alone would leave it.
    compositeOverItself();
}

}  // namespace velto
