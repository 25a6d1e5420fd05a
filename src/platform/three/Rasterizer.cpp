#include "platform/three/Rasterizer.h"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

inline std::uint32_t lerpPixel(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
    // t in 0..256
    std::uint32_t rbA = a & 0x00FF00FF, agA = a >> 8 & 0x00FF00FF;
    std::uint32_t rbB = b & 0x00FF00FF, agB = b >> 8 & 0x00FF00FF;
    std::uint32_t rb = (rbA * (256 - t) + rbB * t) >> 8 & 0x00FF00FF;
    std::uint32_t ag = (agA * (256 - t) + agB * t) >> 8 & 0x00FF00FF;
    return rb | ag << 8;
}

inline int wrapOrClamp(int i, int n, bool tiled) {
    if (tiled) {
        i %= n;
        return i < 0 ? i + n : i;
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

std::uint32_t sample(const Rasterizer::Texture& t, float u, float v) {
    float fx = u * float(t.width);
    float fy = (1.0f - v) * float(t.height);
    if (!(fx > -1e6f && fx < 1e6f && fy > -1e6f && fy < 1e6f)) {
        return 0;
    }
    if (!t.smooth) {
        int x = wrapOrClamp(int(std::floor(fx)), t.width, t.tiled);
        int y = wrapOrClamp(int(std::floor(fy)), t.height, t.tiled);
        return t.texels[std::size_t(y) * t.stride + x];
    }
    fx -= 0.5f;
    fy -= 0.5f;
    float flx = std::floor(fx), fly = std::floor(fy);
    auto tx = std::uint32_t((fx - flx) * 256.0f);
    auto ty = std::uint32_t((fy - fly) * 256.0f);
    int x0 = wrapOrClamp(int(flx), t.width, t.tiled);
    int x1 = wrapOrClamp(int(flx) + 1, t.width, t.tiled);
    int y0 = wrapOrClamp(int(fly), t.height, t.tiled);
    int y1 = wrapOrClamp(int(fly) + 1, t.height, t.tiled);
    const std::uint32_t* r0 = t.texels + std::size_t(y0) * t.stride;
    const std::uint32_t* r1 = t.texels + std::size_t(y1) * t.stride;
    return lerpPixel(lerpPixel(r0[x0], r0[x1], tx), lerpPixel(r1[x0], r1[x1], tx), ty);
}

// Colour times light, each channel at most its alpha; light in 1/256ths.
inline std::uint32_t shadePixel(std::uint32_t p, std::uint32_t light) {
    std::uint32_t a = p >> 24;
    std::uint32_t r = std::min(a, ((p >> 16 & 0xFF) * light) >> 8);
    std::uint32_t g = std::min(a, ((p >> 8 & 0xFF) * light) >> 8);
    std::uint32_t b = std::min(a, ((p & 0xFF) * light) >> 8);
    return a << 24 | r << 16 | g << 8 | b;
}

inline std::uint32_t scaleAlpha(std::uint32_t p, std::uint32_t k) {
    // k in 0..256
    std::uint32_t rb = ((p & 0x00FF00FF) * k) >> 8 & 0x00FF00FF;
    std::uint32_t ag = ((p >> 8 & 0x00FF00FF) * k) >> 8 & 0x00FF00FF;
    return rb | ag << 8;
}

inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    std::uint32_t k = 256 - (src >> 24);
    return src + scaleAlpha(dst, k);
}

}  // namespace

void Rasterizer::begin(int width, int height, int supersample) {
    width_ = std::clamp(width, 0, MAX_SIZE);
    height_ = std::clamp(height, 0, MAX_SIZE);
    ss_ = std::clamp(supersample, 1, MAX_SUPERSAMPLE);
    sw_ = width_ * ss_;
    sh_ = height_ * ss_;
    std::size_t n = std::size_t(sw_) * sh_;
    color_.assign(n, 0);
    depth_.assign(n, 0.0f);
    drawnSamples_ = 0;
}

void Rasterizer::drawTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const Paint& paint,
                              bool bothFaces) {
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(area) > 1e-9f)) {
        return;
    }
    if (area > 0) {
        fill(a, b, c, paint);
    } else if (bothFaces) {
        fill(a, c, b, paint);
    }
}

void Rasterizer::fill(const Vertex& a, const Vertex& b, const Vertex& c, const Paint& paint) {
    const Vertex* v[3] = {&a, &b, &c};
    for (auto* p : v) {
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->w) ||
            !std::isfinite(p->u) || !std::isfinite(p->v) || !std::isfinite(p->shade) ||
            std::fabs(p->x) > 1e6f || std::fabs(p->y) > 1e6f) {
            return;
        }
    }
    float minX = std::min({a.x, b.x, c.x}), maxX = std::max({a.x, b.x, c.x});
    float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
    int x0 = std::max(0, int(std::floor(minX)));
    int x1 = std::min(sw_ - 1, int(std::ceil(maxX)));
    int y0 = std::max(0, int(std::floor(minY)));
    int y1 = std::min(sh_ - 1, int(std::ceil(maxY)));
    if (x0 > x1 || y0 > y1) {
        return;
    }
    ++triangles_;
    // Edge functions, positive inside for a clockwise triangle (y down).
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    float inv = 1.0f / area;
    // e_i(x, y) = A_i x + B_i y + C_i, opposite to vertex i.
    float A0 = (b.y - c.y), B0 = (c.x - b.x), C0 = b.x * c.y - b.y * c.x;
    float A1 = (c.y - a.y), B1 = (a.x - c.x), C1 = c.x * a.y - c.y * a.x;
    float A2 = (a.y - b.y), B2 = (b.x - a.x), C2 = a.x * b.y - a.y * b.x;
    // Attribute planes from the barycentric weights.
    auto plane = [&](float fa, float fb, float fc, float& dx, float& dy, float& k) {
        dx = (A0 * fa + A1 * fb + A2 * fc) * inv;
        dy = (B0 * fa + B1 * fb + B2 * fc) * inv;
        k = (C0 * fa + C1 * fb + C2 * fc) * inv;
    };
    float wdx, wdy, wk, udx, udy, uk, vdx, vdy, vk, sdx, sdy, sk;
    plane(a.w, b.w, c.w, wdx, wdy, wk);
    plane(a.u, b.u, c.u, udx, udy, uk);
    plane(a.v, b.v, c.v, vdx, vdy, vk);
    plane(a.shade, b.shade, c.shade, sdx, sdy, sk);

    const Texture* tex = paint.texture && paint.texture->texels && paint.texture->width > 0 &&
                                 paint.texture->height > 0
                             ? paint.texture
                             : nullptr;
    auto alphaK = std::uint32_t(std::clamp(paint.alpha, 0.0f, 1.0f) * 256.0f + 0.5f);
    if (alphaK == 0) {
        return;
    }
    for (int y = y0; y <= y1; ++y) {
        float py = float(y) + 0.5f;
        float px0 = float(x0) + 0.5f;
        float e0 = A0 * px0 + B0 * py + C0;
        float e1 = A1 * px0 + B1 * py + C1;
        float e2 = A2 * px0 + B2 * py + C2;
        // Skip to the first sample inside the row, and stop after the last.
        int xs = x0, xe = x1;
        {
            float lo = float(x0), hi = float(x1);
            const float As[3] = {A0, A1, A2};
            const float Es[3] = {e0, e1, e2};
            for (int i = 0; i < 3; ++i) {
                if (As[i] > 0) {
                    lo = std::max(lo, float(x0) + std::ceil(-Es[i] / As[i]) - 1);
                } else if (As[i] < 0) {
                    hi = std::min(hi, float(x0) + std::floor(-Es[i] / As[i]) + 1);
                } else if (Es[i] < 0) {
                    lo = hi + 1;
                }
            }
            if (lo > hi) {
                continue;
            }
            xs = std::max(x0, int(lo));
            xe = std::min(x1, int(hi));
        }
        float fxs = float(xs - x0);
        e0 += A0 * fxs;
        e1 += A1 * fxs;
        e2 += A2 * fxs;
        float px = float(xs) + 0.5f;
        float w = wdx * px + wdy * py + wk;
        float u = udx * px + udy * py + uk;
        float vv = vdx * px + vdy * py + vk;
        float s = sdx * px + sdy * py + sk;
        std::size_t idx = std::size_t(y) * sw_ + xs;
        for (int x = xs; x <= xe;
             ++x, ++idx, e0 += A0, e1 += A1, e2 += A2, w += wdx, u += udx, vv += vdx, s += sdx) {
            if (e0 < 0 || e1 < 0 || e2 < 0) {
                continue;
            }
            if (!(w > depth_[idx])) {
                continue;
            }
            std::uint32_t p;
            if (tex) {
                float iw = 1.0f / w;
                p = sample(*tex, u * iw, vv * iw);
            } else {
                p = paint.color;
            }
            auto light = std::uint32_t(std::clamp(s, 0.0f, 2.0f) * 256.0f);
            p = shadePixel(p, light);
            if (alphaK < 256) {
                p = scaleAlpha(p, alphaK);
            }
            std::uint32_t pa = p >> 24;
            if (pa == 0) {
                continue;
            }
            if (pa == 255) {
                color_[idx] = p;
                depth_[idx] = w;
            } else {
                color_[idx] = over(p, color_[idx]);
                if (pa >= 128) {
                    depth_[idx] = w;
                }
            }
            ++drawnSamples_;
        }
    }
}

void Rasterizer::resolve(std::uint32_t* dest, int stride) const {
    int n = ss_ * ss_;
    for (int y = 0; y < height_; ++y) {
        std::uint32_t* out = dest + std::size_t(y) * stride;
        for (int x = 0; x < width_; ++x) {
            std::uint32_t a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < ss_; ++sy) {
                const std::uint32_t* row =
                    color_.data() + std::size_t(y * ss_ + sy) * sw_ + x * ss_;
                for (int sx = 0; sx < ss_; ++sx) {
                    std::uint32_t p = row[sx];
                    a += p >> 24;
                    r += p >> 16 & 0xFF;
                    g += p >> 8 & 0xFF;
                    b += p & 0xFF;
                }
            }
            int h = n / 2;
            out[x] = (a + h) / n << 24 | (r + h) / n << 16 | (g + h) / n << 8 | (b + h) / n;
        }
    }
}

}  // namespace rt
