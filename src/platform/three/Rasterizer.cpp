/*
 * Draws triangles into colour and depth buffers that hold ss_ x ss_ samples a pixel, then averages
 * them into a picture. The order is begin, which sizes and clears the buffers, then drawTriangle
 * for each triangle, then resolve. Colours are premultiplied with alpha in the top byte. A larger
 * w is nearer and the depth starts at 0, so samples with w of 0 or less do not show. Translucent
 * triangles blend over what is already there, so they depend on the drawing order.
 */
#include "platform/three/Rasterizer.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace rt {

namespace {

// Two channels share a word with 8 spare bits above each; 255 * 256 still fits in 16 bits, so none
// spills into its neighbour. A channel going from 100 to 200 at t = 64 gives (19200 + 12800) >> 8
// = 125.
inline std::uint32_t lerpPixel(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
    // t in 0..256
    std::uint32_t rbA = a & 0x00FF00FF, agA = a >> 8 & 0x00FF00FF;
    std::uint32_t rbB = b & 0x00FF00FF, agB = b >> 8 & 0x00FF00FF;
    std::uint32_t rb = (rbA * (256 - t) + rbB * t) >> 8 & 0x00FF00FF;
    std::uint32_t ag = (agA * (256 - t) + agB * t) >> 8 & 0x00FF00FF;
    return rb | ag << 8;
}

// floor and ceil of values well inside +-65536, without a call into the maths library.
inline int fastFloor(float x) {
    // Conversion to int cuts towards zero, which is floor only for positive values, hence the
    // shift: -1.5 becomes 65534.5, then 65534, then -2.
    return int(x + 65536.0f) - 65536;
}
inline int fastCeil(float x) {
    return -fastFloor(-x);
}

inline int wrapOrClamp(int i, int n, bool tiled) {
    // The remainder keeps the sign of i, so -1 in a width of 8 gives -1 and is moved to 7;
    // clamped, it would be 0. n must be above 0, which fill checks before it uses a texture.
    if (tiled) {
        i %= n;
        return i < 0 ? i + n : i;
    }
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

std::uint32_t sample(const Rasterizer::Texture& t, float u, float v) {
    float fx = u * float(t.width);
    // v grows upward while rows are stored from the top, so v = 1 is the first row.
    float fy = (1.0f - v) * float(t.height);
    // The test is negated so that NaN, which fails every comparison, also ends here with a
    // transparent pixel.
    if (!(fx > -1e6f && fx < 1e6f && fy > -1e6f && fy < 1e6f)) {
        return 0;
    }
    // This bound keeps the coordinates in the range fastFloor can handle.
    if (!(fx > -60000.0f && fx < 60000.0f && fy > -60000.0f && fy < 60000.0f)) {
        return 0;
    }
    if (!t.smooth) {
        int x = wrapOrClamp(fastFloor(fx), t.width, t.tiled);
        int y = wrapOrClamp(fastFloor(fy), t.height, t.tiled);
        return t.texels[std::size_t(y) * t.stride + x];
    }
    // Texel centres lie at halves, so the shift makes whole numbers fall on centres. With fx =
    // 3.25 it becomes 2.75: texel 2 counts a quarter (tx = 192) and texel 3 three quarters. Each
    // neighbour is wrapped separately, so a tiled picture blends its last column with its first.
    fx -= 0.5f;
    fy -= 0.5f;
    int ix = fastFloor(fx), iy = fastFloor(fy);
    auto tx = std::uint32_t((fx - float(ix)) * 256.0f);
    auto ty = std::uint32_t((fy - float(iy)) * 256.0f);
    int x0 = wrapOrClamp(ix, t.width, t.tiled);
    int x1 = wrapOrClamp(ix + 1, t.width, t.tiled);
    int y0 = wrapOrClamp(iy, t.height, t.tiled);
    int y1 = wrapOrClamp(iy + 1, t.height, t.tiled);
    const std::uint32_t* r0 = t.texels + std::size_t(y0) * t.stride;
    const std::uint32_t* r1 = t.texels + std::size_t(y1) * t.stride;
    return lerpPixel(lerpPixel(r0[x0], r0[x1], tx), lerpPixel(r1[x0], r1[x1], tx), ty);
}

// Colour times light, each channel at most its alpha; light in 1/256ths.
inline std::uint32_t shadePixel(std::uint32_t p, std::uint32_t light) {
    std::uint32_t a = p >> 24;
    // The cap keeps the pixel validly premultiplied, which over() relies on. An opaque channel of
    // 200 at light 384 would be 300 and stops at 255.
    std::uint32_t r = std::min(a, ((p >> 16 & 0xFF) * light) >> 8);
    std::uint32_t g = std::min(a, ((p >> 8 & 0xFF) * light) >> 8);
    std::uint32_t b = std::min(a, ((p & 0xFF) * light) >> 8);
    return a << 24 | r << 16 | g << 8 | b;
}

// All four channels are scaled, not alpha alone, because the colours are premultiplied.
inline std::uint32_t scaleAlpha(std::uint32_t p, std::uint32_t k) {
    // k in 0..256
    std::uint32_t rb = ((p & 0x00FF00FF) * k) >> 8 & 0x00FF00FF;
    std::uint32_t ag = ((p >> 8 & 0x00FF00FF) * k) >> 8 & 0x00FF00FF;
    return rb | ag << 8;
}

inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) {
    // Counting from 256 lets a shift replace a division, and alpha 0 leaves dst exactly as it was.
    // No source channel exceeds its alpha, so the sum stays within 8 bits: alpha 128 over 255
    // gives at most 128 + 127 = 255.
    std::uint32_t k = 256 - (src >> 24);
    return src + scaleAlpha(dst, k);
}

}  // namespace

void Rasterizer::begin(int width, int height, int supersample) {
    // The sizes are clamped, and resolve writes the clamped size, which may be smaller than the
    // one asked for.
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
    // Twice the signed area, positive for clockwise corners with y down: (0,0), (10,0), (0,10)
    // gives 100.
    float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    // Negated so that NaN is dropped too; fill divides by this area.
    if (!(std::fabs(area) > 1e-9f)) {
        return;
    }
    if (area > 0) {
        fill(a, b, c, paint);
    } else if (bothFaces) {
        // Swapping two corners reverses the winding, so fill receives a positive area here as
        // well.
        fill(a, c, b, paint);
    }
}

void Rasterizer::fill(const Vertex& a, const Vertex& b, const Vertex& c, const Paint& paint) {
    // One unusable corner drops the whole triangle; nothing is clipped here. x and y count
    // samples, not pixels: with two samples a side, pixel 10 begins at x = 20. u and v must arrive
    // already multiplied by w, since they are divided by it below.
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
    // A corner may lie as far off as 1e6, so the low ends are raised to -1 before fastFloor. The
    // box is then cut to the buffer, and a triangle wholly outside leaves it empty.
    int x0 = std::max(0, fastFloor(std::max(minX, -1.0f)));
    int x1 = std::min(sw_ - 1, fastCeil(std::min(maxX, float(sw_))));
    int y0 = std::max(0, fastFloor(std::max(minY, -1.0f)));
    int y1 = std::min(sh_ - 1, fastCeil(std::min(maxY, float(sh_))));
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
        // An edge function divided by the area is the weight of the opposite corner: 1 at that
        // corner, 0 along the edge. Summing the corner values by these weights gives a plane that
        // can be evaluated at any point.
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
    // The scale runs to 256 so that full alpha is exact and can skip the multiplication; 0.5 gives
    // 128.
    auto alphaK = std::uint32_t(std::clamp(paint.alpha, 0.0f, 1.0f) * 256.0f + 0.5f);
    if (alphaK == 0) {
        return;
    }
    // Pixel by pixel: coverage and depth per sample, colour once per pixel at the centre of
    // its covered samples (as multisampling does), so a pixel inside costs one texture read.
    // The sample count on a side is a constant of each copy, so its loops unroll.
    auto pixels = [&]<int ss>() {
        // Distance along each axis from a pixel's first sample to its centre: 0.5 for two samples
        // a side, 1.5 for four.
        const float half = (float(ss) - 1) * 0.5f;
        // Offsets of a pixel's four samples from its first, for the two-sample case.
        const __m128 ox = _mm_setr_ps(0, 1, 0, 1), oy = _mm_setr_ps(0, 0, 1, 1);
        const __m128 zero = _mm_setzero_ps();
        const __m128 d0 =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(A0), ox), _mm_mul_ps(_mm_set1_ps(B0), oy));
        const __m128 d1 =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(A1), ox), _mm_mul_ps(_mm_set1_ps(B1), oy));
        const __m128 d2 =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(A2), ox), _mm_mul_ps(_mm_set1_ps(B2), oy));
        const __m128 dw =
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(wdx), ox), _mm_mul_ps(_mm_set1_ps(wdy), oy));
        // The most an edge function can change between the pixel's centre and any of its samples.
        // With A0 = 3, B0 = -4 and half = 0.5 it is 3.5, so a centre value of at least 3.5 puts
        // every sample inside that edge.
        const float r0 = (std::fabs(A0) + std::fabs(B0)) * half,
                    r1 = (std::fabs(A1) + std::fabs(B1)) * half,
                    r2 = (std::fabs(A2) + std::fabs(B2)) * half;
        const float fss = float(ss);
        const float As[3] = {A0, A1, A2}, Bs[3] = {B0, B1, B2}, Cs[3] = {C0, C1, C2};
        const float invA[3] = {A0 != 0 ? 1.0f / A0 : 0.0f, A1 != 0 ? 1.0f / A1 : 0.0f,
                               A2 != 0 ? 1.0f / A2 : 0.0f};
        const int px0 = x0 / ss, px1 = x1 / ss, py0 = y0 / ss, py1 = y1 / ss;
        for (int py = py0; py <= py1; ++py) {
            // The pixels whose samples may be inside, from each sample row's span.
            float lo = float(px1 + 1) * fss, hi = -1;
            for (int j = 0; j < ss; ++j) {
                float sy = float(py * ss + j) + 0.5f;
                float l = float(x0), h = float(x1);
                for (int k = 0; k < 3; ++k) {
                    // The edge's value at the first sample of the box in this row. With e = -6 and
                    // a slope of 2 the edge is crossed 3 samples on, and the span starts at 2: one
                    // sample of slack absorbs rounding, as the exact test follows below.
                    float e = As[k] * (float(x0) + 0.5f) + Bs[k] * sy + Cs[k];
                    if (As[k] > 0) {
                        l = std::max(l, float(x0 + fastCeil(-e * invA[k]) - 1));
                    } else if (As[k] < 0) {
                        // A falling edge bounds the span on the right, with the same slack.
                        h = std::min(h, float(x0 + fastFloor(-e * invA[k]) + 1));
                    } else if (e < 0) {
                        // A level edge has one sign along the whole row; when negative, the row is
                        // emptied.
                        l = h + 1;
                    }
                }
                if (l <= h) {
                    // The pixel row must cover the spans of all its sample rows, so their union is
                    // kept. With no span at all, lo stays above hi and the row is skipped.
                    lo = std::min(lo, l);
                    hi = std::max(hi, h);
                }
            }
            if (lo > hi) {
                continue;
            }
            int xs = std::max(px0, int(lo) / ss), xe = std::min(px1, int(hi) / ss);
            for (int px = xs; px <= xe; ++px) {
                // Centre of the pixel's first sample, the base from which its other samples are
                // offset.
                const float bx = float(px * ss) + 0.5f, by = float(py * ss) + 0.5f;
                float e0 = A0 * bx + B0 * by + C0;
                float e1 = A1 * bx + B1 * by + C1;
                float e2 = A2 * bx + B2 * by + C2;
                const float wb = wdx * bx + wdy * by + wk;
                std::uint32_t mask = 0;
                int n = 0;
                float sumX = 0, sumY = 0;
                // The edges at the pixel's centre: a pixel wholly outside an edge is skipped, one
                // wholly inside all three needs only its depths tested.
                const float c0 = e0 + (A0 + B0) * half, c1 = e1 + (A1 + B1) * half,
                            c2 = e2 + (A2 + B2) * half;
                if (c0 < -r0 || c1 < -r1 || c2 < -r2) {
                    continue;
                }
                const bool whole = c0 >= r0 && c1 >= r1 && c2 >= r2;
                // Without branches: edges are crossed at random, so branches would be mispredicted.
                const float* drow =
                    depth_.data() + std::size_t(py * ss) * sw_ + std::size_t(px * ss);
                if constexpr (ss == 2) {
                    // The four samples at once.
                    __m128 in =
                        _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(_mm_add_ps(_mm_set1_ps(e0), d0), zero),
                                              _mm_cmpge_ps(_mm_add_ps(_mm_set1_ps(e1), d1), zero)),
                                   _mm_cmpge_ps(_mm_add_ps(_mm_set1_ps(e2), d2), zero));
                    if (whole) {
                        in = _mm_castsi128_ps(_mm_set1_epi32(-1));
                    }
                    const __m128 depth = _mm_setr_ps(drow[0], drow[1], drow[sw_], drow[sw_ + 1]);
                    in = _mm_and_ps(in, _mm_cmpgt_ps(_mm_add_ps(_mm_set1_ps(wb), dw), depth));
                    // Bits 0 and 1 are the upper samples from left to right, bits 2 and 3 the
                    // lower ones.
                    mask = std::uint32_t(_mm_movemask_ps(in));
                    // Bit counts of four-bit masks (the instruction is not in the baseline).
                    static constexpr int BITS[16] = {0, 1, 1, 2, 1, 2, 2, 3,
                                                     1, 2, 2, 3, 2, 3, 3, 4};
                    n = BITS[mask];
                    // 0xA selects the right column and 0xC the lower row, so the counts equal the
                    // sums of the x and y offsets. Mask 0xE gives n = 3 and both sums 2, a centre
                    // 2/3 of a sample from the first.
                    sumX = float(BITS[mask & 0xAu]);
                    sumY = float(BITS[mask & 0xCu]);
                } else {
                    // The same test, mask layout and sums as above, one sample at a time.
                    for (int j = 0; j < ss; ++j) {
                        for (int i = 0; i < ss; ++i) {
                            const float fi = float(i), fj = float(j);
                            const float w = wb + wdx * fi + wdy * fj;
                            const std::uint32_t in =
                                (std::uint32_t(whole) |
                                 (std::uint32_t(e0 + A0 * fi + B0 * fj >= 0) &
                                  std::uint32_t(e1 + A1 * fi + B1 * fj >= 0) &
                                  std::uint32_t(e2 + A2 * fi + B2 * fj >= 0))) &
                                std::uint32_t(w > drow[std::size_t(j) * sw_ + std::size_t(i)]);
                            mask |= in << (j * ss + i);
                            sumX += float(in) * fi;
                            sumY += float(in) * fj;
                            n += int(in);
                        }
                    }
                }
                // Besides saving work, this keeps n above 0 for the divisions below.
                if (!mask) {
                    continue;
                }
                // The mean of samples inside a triangle is inside it too, so at a border the
                // texture is not read from beyond the edge.
                const float cx = bx + sumX / float(n), cy = by + sumY / float(n);
                std::uint32_t p;
                if (tex) {
                    // The counted samples all passed w > depth with a depth of at least 0, so
                    // their mean w is positive. Dividing by it undoes the perspective: u = 0.25 at
                    // w = 0.5 reads the texture at 0.5.
                    float w = wdx * cx + wdy * cy + wk;
                    float iw = 1.0f / w;
                    p = sample(*tex, (udx * cx + udy * cy + uk) * iw,
                               (vdx * cx + vdy * cy + vk) * iw);
                } else {
                    // Follows the same path as a texel, so it must be premultiplied and carry its
                    // alpha.
                    p = paint.color;
                }
                float s = sdx * cx + sdy * cy + sk;
                // A shade of 1 becomes 256 and changes nothing; 2, the limit, doubles the
                // channels.
                auto light = std::uint32_t(std::clamp(s, 0.0f, 2.0f) * 256.0f);
                p = shadePixel(p, light);
                if (alphaK < 256) {
                    p = scaleAlpha(p, alphaK);
                }
                std::uint32_t pa = p >> 24;
                // A fully transparent pixel leaves the depth untouched as well, so it hides
                // nothing drawn later.
                if (pa == 0) {
                    continue;
                }
                for (int j = 0; j < ss; ++j) {
                    for (int i = 0; i < ss; ++i) {
                        if (!(mask >> (j * ss + i) & 1u)) {
                            continue;
                        }
                        std::size_t idx = std::size_t(py * ss + j) * sw_ + std::size_t(px * ss + i);
                        // Depth is kept per sample although the colour is shared, so triangles
                        // that cross are separated at sample precision.
                        float w = wb + wdx * float(i) + wdy * float(j);
                        if (pa == 255) {
                            color_[idx] = p;
                            depth_[idx] = w;
                        } else {
                            color_[idx] = over(p, color_[idx]);
                            // From half opacity up, a blended pixel also hides what is drawn
                            // behind it later; a fainter one leaves the depth alone.
                            if (pa >= 128) {
                                depth_[idx] = w;
                            }
                        }
                        ++drawnSamples_;
                    }
                }
            }
        }
    };
    // Turns the run-time count into the matching compiled copy. The default is built for 4 a side,
    // so a higher limit would need its own case.
    switch (ss_) {
        case 1:
            pixels.template operator()<1>();
            break;
        case 2:
            pixels.template operator()<2>();
            break;
        case 3:
            pixels.template operator()<3>();
            break;
        default:
            pixels.template operator()<4>();
            break;
    }
}

// Overwrites dest rather than blending into it; stride counts pixels, not bytes. The averages stay
// premultiplied.
void Rasterizer::resolve(std::uint32_t* dest, int stride) const {
    if (ss_ == 2) {
        // Two channels a word: each sum of four stays below 1024, inside its 16 bits.
        for (int y = 0; y < height_; ++y) {
            std::uint32_t* out = dest + std::size_t(y) * stride;
            const std::uint32_t* r0 = color_.data() + std::size_t(y * 2) * sw_;
            const std::uint32_t* r1 = r0 + sw_;
            for (int x = 0; x < width_; ++x) {
                const std::uint32_t a = r0[2 * x], b = r0[2 * x + 1], c = r1[2 * x],
                                    d = r1[2 * x + 1];
                // The added 2 in each half rounds to nearest: 255, 255, 0 and 0 sum to 510, and
                // 512 >> 2 is 128.
                std::uint32_t rb = (a & 0x00FF00FF) + (b & 0x00FF00FF) + (c & 0x00FF00FF) +
                                   (d & 0x00FF00FF) + 0x00020002;
                std::uint32_t ag = (a >> 8 & 0x00FF00FF) + (b >> 8 & 0x00FF00FF) +
                                   (c >> 8 & 0x00FF00FF) + (d >> 8 & 0x00FF00FF) + 0x00020002;
                out[x] = (rb >> 2 & 0x00FF00FF) | (ag >> 2 & 0x00FF00FF) << 8;
            }
        }
        return;
    }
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
            // Half the divisor, again for rounding: with 9 samples a sum of 14 gives 18 / 9 = 2.
            // With one sample it is 0 and the pixel is copied.
            int h = n / 2;
            out[x] = (a + h) / n << 24 | (r + h) / n << 16 | (g + h) / n << 8 | (b + h) / n;
        }
    }
}

}  // namespace rt
