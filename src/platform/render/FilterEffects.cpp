/*
 * Makes glow, drop shadow and blur pictures on the CPU out of repeated box blurs. applyFilter
 * chooses the path by filter type: glows and shadows take the source's alpha as an 8-bit plane,
 * shift, blur and strengthen it, and cairo then paints the colour through it, while a plain blur
 * copies the picture and blurs its four channels in place. Both paths leave the source's pixels
 * alone and return a new surface of the same size. filterReach follows the same radius and pass
 * arithmetic, so the two must change together.
 */
#include "platform/render/FilterEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace rt {

namespace {
// The blur amount is a full width, so half of it, in device pixels and rounded, is the radius: 3
// at scale 1 gives 2, a window of 5 samples. Below one device pixel the radius is 0 and that axis
// is not blurred.
int radiusOf(double blur, double scale) {
    return std::max(0, int(blur * scale / 2 + 0.5));
}

// Division by a window size, rounded, as a multiply and shift (exact up to 333 samples).
struct Divider {
    // The added 1 keeps exact multiples from falling short. For a window of 5, mul is 3355444: a
    // sum of 13 becomes 15 with half, and 15 * mul is just over 3 << 24, giving 3; without the 1
    // it would give 2.
    explicit Divider(int win)
        : half(std::uint32_t(win / 2)), mul((1u << 24) / std::uint32_t(win) + 1) {}
    unsigned char operator()(std::uint32_t sum) const {
        return static_cast<unsigned char>(((sum + half) * std::uint64_t(mul)) >> 24);
    }
    std::uint32_t half, mul;
};

// One horizontal pass on every row: a running sum over 2r+1 samples, `channels` interleaved.
void blurRows(unsigned char* data, int w, int h, int stride, int channels, int r,
              std::vector<unsigned char>& line) {
    int n = w * channels;
    line.resize(std::size_t(n + 2 * r * channels));
    Divider div(2 * r + 1);
    int pad = r * channels;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = data + std::size_t(y) * std::size_t(stride);
        // The row between r samples of nothing on either side.
        std::memset(line.data(), 0, std::size_t(pad));
        // The pass writes back into the row while later windows still need the old samples, so it
        // reads from this copy.
        std::memcpy(line.data() + pad, row, std::size_t(n));
        std::memset(line.data() + pad + n, 0, std::size_t(pad));
        for (int c = 0; c < channels; ++c) {
            const unsigned char* in = line.data() + c;
            std::uint32_t sum = 0;
            // Starts with all but the last sample of the first window; the loop below adds one,
            // writes, then drops one. With r = 1, the row 90 90 90 becomes 60 90 60, because the
            // padding counts as zeros.
            for (int i = 0; i < 2 * r; ++i) {
                sum += in[i * channels];
            }
            for (int x = 0; x < w; ++x) {
                sum += in[(x + 2 * r) * channels];
                row[x * channels + c] = div(sum);
                sum -= in[x * channels];
            }
        }
    }
}

// One vertical pass, in row order: a sum per column, moved down one row at a time.
void blurColumns(unsigned char* data, int w, int h, int stride, int channels, int r,
                 std::vector<unsigned char>& copy, std::vector<std::uint32_t>& sums) {
    int n = w * channels;
    // Rows already overwritten must still be subtracted with their old values, r rows later.
    copy.resize(std::size_t(n) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        std::memcpy(copy.data() + std::size_t(y) * n, data + std::size_t(y) * stride,
                    std::size_t(n));
    }
    sums.assign(std::size_t(n), 0);
    std::uint32_t* sum = sums.data();
    // Row r is left for the first turn of the main loop. Rows beyond the top or bottom add
    // nothing, but the divisor stays 2r+1, so edges fade as they do in blurRows; the min covers a
    // radius larger than the plane.
    for (int y = 0; y < std::min(r, h); ++y) {
        const unsigned char* in = copy.data() + std::size_t(y) * n;
        for (int i = 0; i < n; ++i) {
            sum[i] += in[i];
        }
    }
    Divider div(2 * r + 1);
    for (int y = 0; y < h; ++y) {
        if (y + r < h) {
            const unsigned char* add = copy.data() + std::size_t(y + r) * n;
            for (int i = 0; i < n; ++i) {
                sum[i] += add[i];
            }
        }
        unsigned char* out = data + std::size_t(y) * stride;
        for (int i = 0; i < n; ++i) {
            out[i] = div(sum[i]);
        }
        if (y - r >= 0) {
            const unsigned char* sub = copy.data() + std::size_t(y - r) * n;
            for (int i = 0; i < n; ++i) {
                sum[i] -= sub[i];
            }
        }
    }
}

struct Scratch {
    std::vector<unsigned char> line, copy;
    std::vector<std::uint32_t> sums;
};
// Kept between calls so that repeated blurs reuse the memory, and per thread so that blurs on
// different threads don't write into each other's buffers.
thread_local Scratch t_scratch;

// Blurs in place. Each further pass widens the spread and brings the box shape closer to a
// Gaussian. An axis with radius 0, or only one pixel long, is left as it is.
void blur(unsigned char* data, int w, int h, int stride, int channels, int rx, int ry, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
        if (rx > 0 && w > 1) {
            blurRows(data, w, h, stride, channels, rx, t_scratch.line);
        }
        if (ry > 0 && h > 1) {
            blurColumns(data, w, h, stride, channels, ry, t_scratch.copy, t_scratch.sums);
        }
    }
}

// The glow's coverage: the picture's alpha (inverted for an inner glow), moved by (ox, oy).
cairo_surface_t* coverageOf(cairo_surface_t* src, bool inner, int ox, int oy) {
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    int sstride = cairo_image_surface_get_stride(src);
    const unsigned char* sd = cairo_image_surface_get_data(src);
    cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_surface_flush(a8);
    unsigned char* d = cairo_image_surface_get_data(a8);
    int stride = cairo_image_surface_get_stride(a8);
    // Beyond the picture there is no alpha, which inverts to full coverage for an inner glow.
    unsigned char outside = inner ? 255 : 0;
    for (int y = 0; y < h; ++y) {
        unsigned char* out = d + std::size_t(y) * stride;
        int sy = y - oy;
        if (sy < 0 || sy >= h) {
            std::memset(out, outside, std::size_t(w));
            continue;
        }
        auto* row = reinterpret_cast<const std::uint32_t*>(sd + std::size_t(sy) * sstride);
        // The columns that have a source pixel after the shift. With w = 10, ox = 3 gives 3 to 10
        // and ox = -3 gives 0 to 7; a shift of w or more leaves the range empty, and the two fills
        // cover the whole row.
        int x0 = std::clamp(ox, 0, w), x1 = std::clamp(w + ox, 0, w);
        std::memset(out, outside, std::size_t(x0));
        std::memset(out + x1, outside, std::size_t(w - x1));
        for (int x = x0; x < x1; ++x) {
            unsigned char a = static_cast<unsigned char>(row[x - ox] >> 24);
            out[x] = inner ? static_cast<unsigned char>(255 - a) : a;
        }
    }
    return a8;
}

cairo_surface_t* glowLike(cairo_surface_t* src, std::uint32_t color, double alpha, double blurX,
                          double blurY, double strength, int quality, bool inner, bool knockout,
                          bool hideObject, double dx, double dy, double scale) {
    cairo_surface_flush(src);
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    // The offset is rounded to whole pixels, so the alpha is copied without resampling.
    cairo_surface_t* a8 =
        coverageOf(src, inner, int(std::lround(dx * scale)), int(std::lround(dy * scale)));
    unsigned char* d = cairo_image_surface_get_data(a8);
    int stride = cairo_image_surface_get_stride(a8);
    blur(d, w, h, stride, 1, radiusOf(blurX, scale), radiusOf(blurY, scale),
         std::clamp(quality, 1, 3));
    // An inner glow needs this loop even at strength 1, since it also confines the glow to the
    // picture. Strength 2 takes 100 to 200 and caps 200 at 255.
    if (strength != 1 || inner) {
        unsigned char lut[256];
        for (int v = 0; v < 256; ++v) {
            lut[v] = static_cast<unsigned char>(std::min(255.0, v * strength));
        }
        int sstride = cairo_image_surface_get_stride(src);
        const unsigned char* sd = cairo_image_surface_get_data(src);
        for (int y = 0; y < h; ++y) {
            unsigned char* row = d + std::size_t(y) * stride;
            auto* srow = reinterpret_cast<const std::uint32_t*>(sd + std::size_t(y) * sstride);
            for (int x = 0; x < w; ++x) {
                unsigned v = lut[row[x]];
                if (inner) {
                    // The glow stays inside the picture.
                    v = (v * (srow[x] >> 24) + 127) / 255;
                }
                row[x] = static_cast<unsigned char>(v);
            }
        }
    }
    cairo_surface_mark_dirty(a8);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(out);
    bool object = !knockout && !hideObject;
    // An inner glow lies over the picture, so the picture goes down first; an outer glow lies
    // under it, so the picture is painted last.
    if (inner && object) {
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    // The colour goes on while the coverage is composited.
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, std::clamp(alpha, 0.0, 1.0));
    cairo_mask_surface(cr, a8, 0, 0);
    // Erases the glow in proportion to the picture's alpha. With hideObject alone neither branch
    // runs, and the whole shadow stays, even where the picture was.
    if (!inner && knockout) {
        cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_paint(cr);
    } else if (!inner && object) {
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(a8);
    return out;
}

cairo_surface_t* blurAll(cairo_surface_t* src, const BlurFilter& f, double scale) {
    cairo_surface_flush(src);
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(out);
    unsigned char* d = cairo_image_surface_get_data(out);
    int stride = cairo_image_surface_get_stride(out);
    const unsigned char* sd = cairo_image_surface_get_data(src);
    int sstride = cairo_image_surface_get_stride(src);
    // Copied row by row because the two strides may differ.
    for (int y = 0; y < h; ++y) {
        std::memcpy(d + std::size_t(y) * stride, sd + std::size_t(y) * sstride, std::size_t(w) * 4);
    }
    // Premultiplied channels blur independently and stay premultiplied.
    blur(d, w, h, stride, 4, radiusOf(f.blurX, scale), radiusOf(f.blurY, scale),
         std::clamp(f.quality, 1, 3));
    cairo_surface_mark_dirty(out);
    return out;
}
}  // namespace

void boxBlurPlane(unsigned char* data, int width, int height, int stride, int rx, int ry,
                  int passes) {
    blur(data, width, height, stride, 1, rx, ry, passes);
}

double filterReach(const Filter& filter, double scale) {
    return std::visit(
        [scale](const auto& f) -> double {
            using T = std::decay_t<decltype(f)>;
            // Each pass can carry the picture one radius further, so the radii add up: blur 8 at
            // quality 2 and scale 1 reaches 4 * 2 + 2 = 10 pixels. The 2 makes up for rounding, up
            // to half a pixel per pass and half for a shadow's offset.
            double passes = std::clamp(f.quality, 1, 3);
            double r = std::max(f.blurX, f.blurY) * scale / 2 * passes + 2;
            if constexpr (std::is_same_v<T, DropShadowFilter>) {
                // Added in full whatever the angle, as one axis may carry the whole distance.
                r += f.distance * scale;
            }
            return r;
        },
        filter);
}

cairo_surface_t* applyFilter(cairo_surface_t* source, const Filter& filter, double scale) {
    if (auto* g = std::get_if<GlowFilter>(&filter)) {
        return glowLike(source, g->color, g->alpha, g->blurX, g->blurY, g->strength, g->quality,
                        g->inner, g->knockout, false, 0, 0, scale);
    }
    if (auto* s = std::get_if<DropShadowFilter>(&filter)) {
        // The angle is in degrees and y grows downwards: 0 moves the shadow right, 90 moves it
        // down.
        double rad = s->angle * M_PI / 180.0;
        return glowLike(source, s->color, s->alpha, s->blurX, s->blurY, s->strength, s->quality,
                        s->inner, s->knockout, s->hideObject, std::cos(rad) * s->distance,
                        std::sin(rad) * s->distance, scale);
    }
    // std::get throws for any other alternative, so a new filter type needs its own branch above.
    return blurAll(source, std::get<BlurFilter>(filter), scale);
}

}  // namespace rt
