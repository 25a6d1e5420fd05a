/*
 * Keeps an image as a Cairo ARGB32 surface, whose pixels are premultiplied, while callers pass and
 * receive straight ARGB colours. Direct edits follow one order: flush the surface, write the rows,
 * then call markChanged. Drawing through a Cairo context also ends in markChanged, which restores
 * full alpha on opaque bitmaps, tells Cairo about the writes and advances the change counters.
 * Code that writes through pixels() has to make that call itself.
 */
#include "platform/display/BitmapData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/display/CairoUtil.h"
#include "platform/display/DisplayObject.h"

namespace rt {

namespace {
// The limit for each side in pixels: create clamps to it, while fromPng refuses a larger image.
constexpr int MAX_SIDE = 8192;

// Adding 127 before dividing rounds to the nearest value: channel 100 at alpha 128 gives (12800 +
// 127) / 255 = 50.
std::uint32_t premultiply(std::uint32_t argb) {
    std::uint32_t a = argb >> 24;
    if (a == 255) {
        return argb;
    }
    if (a == 0) {
        return 0;
    }
    auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul((argb >> 16) & 0xFF) << 16 | mul((argb >> 8) & 0xFF) << 8 |
           mul(argb & 0xFF);
}

// Reverses premultiply up to rounding: 50 at alpha 128 returns to 100, but at alpha 1 a channel of
// 200 is stored as 1 and comes back as 255. The cap handles channels larger than their alpha.
std::uint32_t unpremultiply(std::uint32_t p) {
    std::uint32_t a = p >> 24;
    if (a == 255 || a == 0) {
        return a == 0 ? 0 : p;
    }
    auto div = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return a << 24 | div((p >> 16) & 0xFF) << 16 | div((p >> 8) & 0xFF) << 8 | div(p & 0xFF);
}

// The part of a rectangle inside the bitmap, in whole pixels.
bool clipRect(const Rect& r, int w, int h, int& x0, int& y0, int& x1, int& y1) {
    // Both edges are floored and the right and bottom ones are exclusive. With x = -2.5 and width
    // = 5 the columns are 0 and 1, since floor(2.5) = 2. An empty result returns false.
    x0 = std::max(0, int(std::floor(r.x)));
    y0 = std::max(0, int(std::floor(r.y)));
    x1 = std::min(w, int(std::floor(r.x + r.width)));
    y1 = std::min(h, int(std::floor(r.y + r.height)));
    return x1 > x0 && y1 > y0;
}
}  // namespace

// Takes over the caller's reference to the surface; the destructor or dispose releases it.
BitmapData::BitmapData(cairo_surface_t* surface, bool transparent)
    : surface_(surface),
      width_(cairo_image_surface_get_width(surface)),
      height_(cairo_image_surface_get_height(surface)),
      transparent_(transparent) {}

BitmapData::~BitmapData() {
    cairo_surface_destroy(surface_);
}

std::shared_ptr<BitmapData> BitmapData::create(int width, int height, bool transparent,
                                               std::uint32_t fillColor) {
    // Out-of-range sizes are clamped without an error, so the result may be smaller than
    // requested.
    width = std::clamp(width, 0, MAX_SIDE);
    height = std::clamp(height, 0, MAX_SIDE);
    auto* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    auto bd = std::shared_ptr<BitmapData>(new BitmapData(s, transparent));
    bd->fillRect(bd->rect(), fillColor);
    return bd;
}

std::shared_ptr<BitmapData> BitmapData::fromPng(const std::string& path) {
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    // Cairo returns an error surface on failure, never null, and that surface has to be destroyed
    // too.
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    if (w > MAX_SIDE || h > MAX_SIDE) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    // Read before the repaint, because the new surface is ARGB32 whatever the file held. The
    // repaint gives the row loops their 32-bit pixels, and the SOURCE operator carries alpha over
    // unchanged.
    bool transparent = cairo_image_surface_get_format(png) != CAIRO_FORMAT_RGB24;
    auto* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(png);
    return std::shared_ptr<BitmapData>(new BitmapData(s, transparent));
}

std::shared_ptr<BitmapData> BitmapData::fromPixels(int width, int height,
                                                   const std::uint32_t* argb) {
    auto bd = create(width, height, true, 0);
    cairo_surface_flush(bd->surface_);
    unsigned char* data = cairo_image_surface_get_data(bd->surface_);
    int stride = cairo_image_surface_get_stride(bd->surface_);
    for (int y = 0; y < bd->height_; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = 0; x < bd->width_; ++x) {
            // The input is indexed by the requested width, not the clamped one, so an oversized
            // image is cropped at the right and bottom instead of skewed.
            row[x] = premultiply(argb[std::size_t(y) * width + x]);
        }
    }
    bd->markChanged();
    return bd;
}

std::uint32_t* BitmapData::pixels() {
    // Flushing lets pending Cairo drawing reach memory first. The words are premultiplied, and
    // rows are stride() bytes apart, which need not equal width times 4.
    cairo_surface_flush(surface_);
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_));
}

const std::uint32_t* BitmapData::pixels() const {
    cairo_surface_flush(surface_);
    return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface_));
}

int BitmapData::stride() const {
    return cairo_image_surface_get_stride(surface_);
}

void BitmapData::markChanged() {
    if (!transparent_) {
        // Drawing may have brought in transparency; an opaque bitmap drops it.
        cairo_surface_flush(surface_);
        unsigned char* data = cairo_image_surface_get_data(surface_);
        int stride = cairo_image_surface_get_stride(surface_);
        for (int y = 0; y < height_; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            for (int x = 0; x < width_; ++x) {
                // Colour channels stay as they are: 0x80400000 becomes 0xFF400000, the look of the
                // pixel over black.
                row[x] |= 0xFF000000;
            }
        }
    }
    // Without this Cairo could go on using content it cached before the direct writes.
    cairo_surface_mark_dirty(surface_);
    ++version_;
    DisplayObject::bumpChangeSerial();
}

void BitmapData::fillRect(const Rect& r, std::uint32_t argb) {
    int x0, y0, x1, y1;
    if (!clipRect(r, width_, height_, x0, y0, x1, y1)) {
        return;
    }
    // Alpha is forced before premultiplying; otherwise 0x00FF0000 would turn into 0 and end up
    // black instead of red.
    if (!transparent_) {
        argb |= 0xFF000000;
    }
    std::uint32_t p = premultiply(argb);
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        std::fill(row + x0, row + x1, p);
    }
    markChanged();
}

std::uint32_t BitmapData::getPixel32(int x, int y) const {
    // Outside the bitmap the answer is 0, the same as for a fully transparent pixel.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return 0;
    }
    cairo_surface_flush(surface_);
    auto* row = reinterpret_cast<const std::uint32_t*>(
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_));
    return unpremultiply(row[x]);
}

void BitmapData::setPixel32(int x, int y, std::uint32_t argb) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    if (!transparent_) {
        argb |= 0xFF000000;
    }
    cairo_surface_flush(surface_);
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(surface_) +
                                                 y * cairo_image_surface_get_stride(surface_));
    row[x] = premultiply(argb);
    // On an opaque bitmap this walks the whole image for each pixel set, so larger edits are
    // cheaper through pixels() with one markChanged at the end.
    markChanged();
}

void BitmapData::draw(const BitmapData& source, const Matrix& matrix, const ColorTransform* ct,
                      BlendMode blend, const Rect* clip, bool smoothing) {
    if (width_ == 0 || height_ == 0 || source.width_ == 0 || source.height_ == 0) {
        return;
    }
    std::shared_ptr<BitmapData> copy;
    const BitmapData* src = &source;
    // A bitmap drawn onto itself needs a copy, as it would otherwise be read while being written.
    // A colour change is applied to a copy as well, leaving the source untouched.
    if (src == this || (ct && !ct->isIdentity())) {
        copy = source.clone();
        if (ct && !ct->isIdentity()) {
            copy->colorTransform(copy->rect(), *ct);
        }
        src = copy.get();
    }
    cairo_t* cr = cairo_create(surface_);
    // Clipping comes before the matrix, so the clip is measured in this bitmap's pixels, not the
    // source's.
    if (clip) {
        cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
        cairo_clip(cr);
    }
    cairo_matrix_t cm{matrix.a, matrix.b, matrix.c, matrix.d, matrix.tx, matrix.ty};
    cairo_transform(cr, &cm);
    cairo_set_source_surface(cr, src->surface_, 0, 0);
    // The filter belongs to the pattern made by the line above, so it must be set after the
    // source.
    cairo_pattern_set_filter(cairo_get_source(cr),
                             smoothing ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, cairoOperator(blend));
    cairo_rectangle(cr, 0, 0, src->width_, src->height_);
    cairo_fill(cr);
    cairo_destroy(cr);
    markChanged();
}

void BitmapData::copyPixels(const BitmapData& source, const Rect& sourceRect, Point dest,
                            bool mergeAlpha) {
    std::shared_ptr<BitmapData> copy;
    const BitmapData* src = &source;
    if (src == this) {
        copy = source.clone();
        src = copy.get();
    }
    cairo_t* cr = cairo_create(surface_);
    double dx = std::floor(dest.x), dy = std::floor(dest.y);
    cairo_rectangle(cr, dx, dy, std::floor(sourceRect.width), std::floor(sourceRect.height));
    // The offset puts the source's corner where the wanted part lands on dest: with sourceRect.x =
    // 10 and dest.x = 30 it is 20, so column 30 shows source column 10. Flooring keeps pixels
    // aligned, so none are blended.
    cairo_set_source_surface(cr, src->surface_, dx - std::floor(sourceRect.x),
                             dy - std::floor(sourceRect.y));
    cairo_set_operator(cr, mergeAlpha ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOURCE);
    cairo_fill(cr);
    cairo_destroy(cr);
    markChanged();
}

void BitmapData::colorTransform(const Rect& r, const ColorTransform& ct) {
    int x0, y0, x1, y1;
    if (ct.isIdentity() || !clipRect(r, width_, height_, x0, y0, x1, y1)) {
        return;
    }
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    bool alphaOnly = ct.redMultiplier == ct.alphaMultiplier &&
                     ct.greenMultiplier == ct.alphaMultiplier &&
                     ct.blueMultiplier == ct.alphaMultiplier && ct.redOffset == 0 &&
                     ct.greenOffset == 0 && ct.blueOffset == 0 && ct.alphaOffset == 0;
    // Scaling would lower alpha too, which an opaque bitmap must keep at 255, so it takes the
    // general path.
    if (alphaOnly && !transparent_) {
        alphaOnly = false;
    }
    // The factor in 256ths: 0.5 gives 128 and 1.0 gives 256, so a channel of 200 at 0.5 becomes
    // 200 * 128 >> 8 = 100.
    std::uint32_t k = std::uint32_t(std::clamp(ct.alphaMultiplier, 0.0, 1.0) * 256 + 0.5);
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
        for (int x = x0; x < x1; ++x) {
            if (alphaOnly) {
                // Premultiplied pixels fade by scaling every channel alike.
                std::uint32_t p = row[x];
                // Two channels are multiplied at once, 16 bits apart. As k is at most 256, a
                // product fits its 16 bits and cannot spill into its neighbour; the mask drops the
                // fractions.
                std::uint32_t rb = ((p & 0x00FF00FF) * k >> 8) & 0x00FF00FF;
                std::uint32_t ag = (((p >> 8) & 0x00FF00FF) * k) & 0xFF00FF00;
                row[x] = rb | ag;
            } else {
                // The transform works on straight colours, hence the conversion before and after
                // it.
                std::uint32_t v = ct.apply(unpremultiply(row[x]));
                if (!transparent_) {
                    v |= 0xFF000000;
                }
                row[x] = premultiply(v);
            }
        }
    }
    markChanged();
}

// Moves the picture within the bitmap; the strip it leaves behind keeps its old pixels. A shift as
// large as the bitmap changes nothing and does not count as a change.
void BitmapData::scroll(int dx, int dy) {
    if (dx == 0 && dy == 0) {
        return;
    }
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    int stride = cairo_image_surface_get_stride(surface_);
    int w = width_ - std::abs(dx), h = height_ - std::abs(dy);
    if (w <= 0 || h <= 0) {
        return;
    }
    int sx = dx < 0 ? -dx : 0, tx = dx > 0 ? dx : 0;
    // Moving down copies from the bottom row up, so each row is read before it is overwritten:
    // with height 5 and dy = 2 the order is 2 to 4, 1 to 3, 0 to 2. The other branch runs top down
    // for the same reason, and memmove copes with overlap inside a row.
    if (dy > 0) {
        for (int y = h - 1; y >= 0; --y) {
            std::memmove(data + (y + dy) * stride + tx * 4, data + y * stride + sx * 4, w * 4);
        }
    } else {
        int sy = -dy;
        for (int y = 0; y < h; ++y) {
            std::memmove(data + y * stride + tx * 4, data + (y + sy) * stride + sx * 4, w * 4);
        }
    }
    markChanged();
}

std::shared_ptr<BitmapData> BitmapData::clone() const {
    auto* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, surface_, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return std::shared_ptr<BitmapData>(new BitmapData(s, transparent_));
}

bool BitmapData::writePng(const std::string& path) const {
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void BitmapData::dispose() {
    cairo_surface_destroy(surface_);
    // An empty surface takes the old one's place, so the destructor still has one to release and
    // later pixel calls fail their bounds checks. Every holder of this data sees it empty.
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    width_ = height_ = 0;
    markChanged();
}

}  // namespace rt
