#include "platform/render/FilterEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace rt {

namespace {
int radiusOf(double blur, double scale) {
    return std::max(0, int(blur * scale / 2 + 0.5));
}

// One pass of a running-sum box blur along a line of n samples spaced `step` apart.
void blurLine(unsigned char* p, int n, int step, int r, std::vector<int>& tmp) {
    if (r <= 0 || n <= 1) {
        return;
    }
    tmp.resize(n);
    for (int i = 0; i < n; ++i) {
        tmp[i] = p[i * step];
    }
    int win = 2 * r + 1;
    int sum = 0;
    for (int i = -r; i <= r; ++i) {
        sum += (i >= 0 && i < n) ? tmp[i] : 0;
    }
    for (int i = 0; i < n; ++i) {
        p[i * step] = static_cast<unsigned char>((sum + win / 2) / win);
        int add = i + r + 1, sub = i - r;
        sum += (add < n ? tmp[add] : 0) - (sub >= 0 ? tmp[sub] : 0);
    }
}

struct Planes {
    int w, h;
    std::vector<unsigned char> c[4];  // b, g, r, a (memory order of ARGB32 on little endian)
};

std::vector<unsigned char> alphaOf(cairo_surface_t* s, int& w, int& h) {
    cairo_surface_flush(s);
    w = cairo_image_surface_get_width(s);
    h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    std::vector<unsigned char> a(std::size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<const std::uint32_t*>(d + y * stride);
        for (int x = 0; x < w; ++x) {
            a[std::size_t(y) * w + x] = row[x] >> 24;
        }
    }
    return a;
}

cairo_surface_t* newSurface(int w, int h) {
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

// A surface of one colour whose alpha is the plane's.
cairo_surface_t* colouredPlane(const std::vector<unsigned char>& a, int w, int h, std::uint32_t rgb,
                               double alpha) {
    cairo_surface_t* s = newSurface(w, h);
    cairo_surface_flush(s);
    int stride = cairo_image_surface_get_stride(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    int k = int(std::clamp(alpha, 0.0, 1.0) * 256 + 0.5);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(d + y * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t av = (a[std::size_t(y) * w + x] * k) >> 8;
            row[x] = av << 24 | ((r * av + 127) / 255) << 16 | ((g * av + 127) / 255) << 8 |
                     ((b * av + 127) / 255);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

cairo_surface_t* glowLike(cairo_surface_t* src, std::uint32_t color, double alpha, double blurX,
                          double blurY, double strength, int quality, bool inner, bool knockout,
                          bool hideObject, double dx, double dy, double scale) {
    int w, h;
    std::vector<unsigned char> a = alphaOf(src, w, h);
    if (inner) {
        for (auto& v : a) {
            v = 255 - v;
        }
    }
    if (dx != 0 || dy != 0) {
        int ox = int(std::lround(dx * scale)), oy = int(std::lround(dy * scale));
        std::vector<unsigned char> moved(a.size(), inner ? 255 : 0);
        for (int y = 0; y < h; ++y) {
            int sy = y - oy;
            if (sy < 0 || sy >= h) {
                continue;
            }
            for (int x = 0; x < w; ++x) {
                int sx = x - ox;
                if (sx >= 0 && sx < w) {
                    moved[std::size_t(y) * w + x] = a[std::size_t(sy) * w + sx];
                }
            }
        }
        a.swap(moved);
    }
    boxBlurPlane(a.data(), w, h, w, radiusOf(blurX, scale), radiusOf(blurY, scale),
                 std::clamp(quality, 1, 3));
    if (strength != 1) {
        for (auto& v : a) {
            v = static_cast<unsigned char>(std::min(255.0, v * strength));
        }
    }
    cairo_surface_t* glow = colouredPlane(a, w, h, color, alpha);
    cairo_surface_t* out = newSurface(w, h);
    cairo_t* cr = cairo_create(out);
    if (inner) {
        // The glow stays inside the picture.
        cairo_set_source_surface(cr, glow, 0, 0);
        cairo_mask_surface(cr, src, 0, 0);
        if (!knockout && !hideObject) {
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
            cairo_set_source_surface(cr, src, 0, 0);
            cairo_paint(cr);
        }
    } else {
        cairo_set_source_surface(cr, glow, 0, 0);
        cairo_paint(cr);
        if (knockout) {
            cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OUT);
            cairo_set_source_surface(cr, src, 0, 0);
            cairo_paint(cr);
        } else if (!hideObject) {
            cairo_set_source_surface(cr, src, 0, 0);
            cairo_paint(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(glow);
    return out;
}

cairo_surface_t* blurAll(cairo_surface_t* src, const BlurFilter& f, double scale) {
    cairo_surface_flush(src);
    int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* out = newSurface(w, h);
    cairo_t* cr = cairo_create(out);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    unsigned char* d = cairo_image_surface_get_data(out);
    int stride = cairo_image_surface_get_stride(out);
    int rx = radiusOf(f.blurX, scale), ry = radiusOf(f.blurY, scale);
    for (int ch = 0; ch < 4; ++ch) {
        // Premultiplied channels blur independently and stay premultiplied.
        std::vector<unsigned char> plane(std::size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                plane[std::size_t(y) * w + x] = d[y * stride + x * 4 + ch];
            }
        }
        boxBlurPlane(plane.data(), w, h, w, rx, ry, std::clamp(f.quality, 1, 3));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                d[y * stride + x * 4 + ch] = plane[std::size_t(y) * w + x];
            }
        }
    }
    cairo_surface_mark_dirty(out);
    return out;
}
}  // namespace

void boxBlurPlane(unsigned char* data, int width, int height, int stride, int rx, int ry,
                  int passes) {
    std::vector<int> tmp;
    for (int pass = 0; pass < passes; ++pass) {
        if (rx > 0) {
            for (int y = 0; y < height; ++y) {
                blurLine(data + y * stride, width, 1, rx, tmp);
            }
        }
        if (ry > 0) {
            for (int x = 0; x < width; ++x) {
                blurLine(data + x, height, stride, ry, tmp);
            }
        }
    }
}

double filterReach(const Filter& filter, double scale) {
    return std::visit(
        [scale](const auto& f) -> double {
            using T = std::decay_t<decltype(f)>;
            double passes = std::clamp(f.quality, 1, 3);
            double r = std::max(f.blurX, f.blurY) * scale / 2 * passes + 2;
            if constexpr (std::is_same_v<T, DropShadowFilter>) {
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
        double rad = s->angle * M_PI / 180.0;
        return glowLike(source, s->color, s->alpha, s->blurX, s->blurY, s->strength, s->quality,
                        s->inner, s->knockout, s->hideObject, std::cos(rad) * s->distance,
                        std::sin(rad) * s->distance, scale);
    }
    return blurAll(source, std::get<BlurFilter>(filter), scale);
}

}  // namespace rt
