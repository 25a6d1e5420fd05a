#include "platform/render/SpriteCache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rt {

namespace {

// Kept sprites together stay under this many pixels (16 MB); past it they are all made again
// as they are met.
constexpr std::size_t PIXEL_CAP = std::size_t(4) << 20;

struct Entry {
    std::weak_ptr<BitmapData> data;
    const BitmapData* key = nullptr;
    std::uint64_t version = 0;
    Point origin;
    bool smoothing = true;
    std::vector<std::unique_ptr<SpriteCache::Sprite>> slots;
};

struct Cache {
    std::vector<Entry> entries;
    std::size_t last = 0;
    std::size_t pixels = 0;
};

Cache& cache() {
    static Cache c;
    return c;
}

// Pixman's rounding of x * a / 255 on the four channels at once.
inline std::uint32_t mulChannels(std::uint32_t x, std::uint32_t a) {
    std::uint32_t rb = (x & 0x00FF00FFu) * a + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return rb | ag;
}

// Per-channel sum, saturated at 255.
inline std::uint32_t addChannels(std::uint32_t x, std::uint32_t y) {
    std::uint32_t rb = (x & 0x00FF00FFu) + (y & 0x00FF00FFu);
    rb |= 0x01000100u - ((rb >> 8) & 0x00FF00FFu);
    std::uint32_t ag = ((x >> 8) & 0x00FF00FFu) + ((y >> 8) & 0x00FF00FFu);
    ag |= 0x01000100u - ((ag >> 8) & 0x00FF00FFu);
    return (rb & 0x00FF00FFu) | ((ag & 0x00FF00FFu) << 8);
}

inline std::uint32_t over(std::uint32_t s, std::uint32_t d) {
    return addChannels(mulChannels(d, 255 - (s >> 24)), s);
}

Entry& entryFor(const BitmapDataPtr& data, Point origin, bool smoothing) {
    Cache& c = cache();
    auto matches = [&](const Entry& e) {
        return e.key == data.get() && e.origin.x == origin.x && e.origin.y == origin.y &&
               e.smoothing == smoothing;
    };
    if (c.last >= c.entries.size() || !matches(c.entries[c.last])) {
        auto it = std::find_if(c.entries.begin(), c.entries.end(), matches);
        if (it == c.entries.end()) {
            // Bitmaps that died leave with the next newcomer.
            std::erase_if(c.entries, [](const Entry& e) { return e.data.expired(); });
            Entry e;
            e.key = data.get();
            e.origin = origin;
            e.smoothing = smoothing;
            c.entries.push_back(std::move(e));
            it = c.entries.end() - 1;
        }
        c.last = std::size_t(it - c.entries.begin());
    }
    Entry& e = c.entries[c.last];
    // Another bitmap born where a dead one was, or new pixels: the old sprites are wrong.
    if (e.data.expired() || e.version != data->version()) {
        e.data = data;
        e.version = data->version();
        e.slots.clear();
    }
    if (e.slots.empty()) {
        e.slots.resize(std::size_t(SpriteCache::ANGLES * SpriteCache::SCALES));
    }
    return e;
}

}  // namespace

const SpriteCache::Sprite* SpriteCache::get(const BitmapDataPtr& data, Point origin, double radians,
                                            double scale, bool smoothing) {
    if (!data || data->width() == 0 || data->height() == 0) {
        return nullptr;
    }
    const double steps = std::log(scale) / std::log(SCALE_STEP);
    if (!(steps >= MIN_SCALE_STEP && steps < MIN_SCALE_STEP + SCALES - 0.5) ||
        !std::isfinite(radians)) {
        return nullptr;
    }
    const int s = int(std::lround(steps)) - MIN_SCALE_STEP;
    const double turns = std::remainder(radians / (2 * std::numbers::pi), 1.0);
    int a = int(std::lround(turns * ANGLES)) % ANGLES;
    a = a < 0 ? a + ANGLES : a;

    Cache& c = cache();
    Entry& e = entryFor(data, origin, smoothing);
    std::unique_ptr<Sprite>& slot = e.slots[std::size_t(s * ANGLES + a)];
    if (slot) {
        return slot.get();
    }
    const double k = std::pow(SCALE_STEP, s + MIN_SCALE_STEP);
    // Wide enough for the bitmap turned any way about the pivot, with a pixel to spare.
    const double l = origin.x, t = origin.y, r = l + data->width(), b = t + data->height();
    const double far =
        std::max({std::hypot(l, t), std::hypot(r, t), std::hypot(l, b), std::hypot(r, b)});
    const int side = int(std::ceil(2 * far * k)) + 2;
    if (side > MAX_SIDE) {
        return nullptr;
    }
    if (c.pixels + std::size_t(side) * std::size_t(side) > PIXEL_CAP) {
        clear();
        return get(data, origin, radians, scale, smoothing);
    }
    auto sprite = std::make_unique<Sprite>();
    sprite->side_ = side;
    sprite->picture_ = BitmapData::create(side, side, true, 0);
    const Matrix place = Matrix::translation(origin.x, origin.y)
                             .then(Matrix::scaling(k, k))
                             .then(Matrix::rotationDegrees(a * 360.0 / ANGLES))
                             .then(Matrix::translation(side / 2.0, side / 2.0));
    sprite->picture_->draw(*data, place, nullptr, BlendMode::NORMAL, nullptr, smoothing);
    cairo_surface_t* surface = sprite->picture_->surface();
    cairo_surface_flush(surface);
    const unsigned char* bytes = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    sprite->pixels_ = bytes;
    sprite->stride_ = stride;
    sprite->rows_.resize(std::size_t(side));
    for (int y = 0; y < side; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(bytes + y * stride);
        int from = 0, to = side;
        while (from < to && row[from] == 0) {
            ++from;
        }
        while (to > from && row[to - 1] == 0) {
            --to;
        }
        int solidFrom = from, solidTo = from;
        for (int x = from; x < to;) {
            if (row[x] < 0xFF000000u) {
                ++x;
                continue;
            }
            int end = x;
            while (end < to && row[end] >= 0xFF000000u) {
                ++end;
            }
            if (end - x > solidTo - solidFrom) {
                solidFrom = x;
                solidTo = end;
            }
            x = end;
        }
        sprite->rows_[std::size_t(y)] = {std::uint16_t(from), std::uint16_t(to),
                                         std::uint16_t(solidFrom), std::uint16_t(solidTo)};
    }
    c.pixels += std::size_t(side) * std::size_t(side);
    slot = std::move(sprite);
    return slot.get();
}

#if defined(__SSE2__)
namespace {

// Four pixels at a time, in 16-bit lanes, with the same rounding as above.
inline __m128i mulLanes(__m128i x, __m128i a) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x101));
}

inline __m128i alphaLanes(__m128i x) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3)),
                               _MM_SHUFFLE(3, 3, 3, 3));
}

inline __m128i over4(__m128i s, __m128i d, __m128i fade) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(0xFF);
    __m128i sLo = mulLanes(_mm_unpacklo_epi8(s, zero), fade);
    __m128i sHi = mulLanes(_mm_unpackhi_epi8(s, zero), fade);
    const __m128i dLo = mulLanes(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(full, alphaLanes(sLo)));
    const __m128i dHi = mulLanes(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(full, alphaLanes(sHi)));
    return _mm_adds_epu8(_mm_packus_epi16(sLo, sHi), _mm_packus_epi16(dLo, dHi));
}

}  // namespace
#endif

namespace {

// Blends n pixels of s over those of d.
inline void blendRun(const std::uint32_t* s, std::uint32_t* d, int n, unsigned fade) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i fadeLanes = _mm_set1_epi16(short(fade));
    for (; x + 4 <= n; x += 4) {
        const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), over4(sp, dp, fadeLanes));
    }
#endif
    // Clear pixels leave the target as it is, and opaque ones replace it, through the same sum:
    // no branch per pixel.
    for (; x < n; ++x) {
        const std::uint32_t p = fade == 255 ? s[x] : mulChannels(s[x], fade);
        d[x] = over(p, d[x]);
    }
}

}  // namespace

void SpriteCache::Sprite::blendOver(unsigned char* pixels, int stride, int left, int top, int x0,
                                    int y0, int x1, int y1, double alpha) const {
    // Cairo's own rounding of a paint's alpha: to 16 bits, of which the compositor keeps 8.
    const unsigned fade = alpha >= 1 ? 255 : alpha <= 0 ? 0 : unsigned(alpha * 65535.0 + 0.5) >> 8;
    if (fade == 0) {
        return;
    }
    const unsigned char* src = pixels_;
    const int srcStride = stride_;
    const int yFrom = std::max(top, y0), yTo = std::min(top + side_, y1);
    for (int y = yFrom; y < yTo; ++y) {
        const Span span = rows_[std::size_t(y - top)];
        const int xFrom = std::max(left + span.from, x0), xTo = std::min(left + span.to, x1);
        if (xFrom >= xTo) {
            continue;
        }
        // Pixel x of the target row is pixel x - left of the sprite row.
        const auto* s = reinterpret_cast<const std::uint32_t*>(src + (y - top) * srcStride);
        auto* d = reinterpret_cast<std::uint32_t*>(pixels + y * stride);
        // A run may reach on, up to `reach`, over pixels that are clear (they leave the target
        // as it is) or copied over afterwards, to end on a whole group of four.
        auto run = [&](int from, int to, int reach) {
            const int n = to - from, whole = (n + 3) & ~3;
            blendRun(s + (from - left), d + from, from + whole <= reach ? whole : n, fade);
        };
        const int rowEnd = std::min(left + side_, x1);
        if (fade < 255 || span.solidFrom == span.solidTo) {
            run(xFrom, xTo, rowEnd);
            continue;
        }
        // Unfaded opaque pixels replace what is below them.
        const int solidFrom = std::clamp(left + span.solidFrom, xFrom, xTo);
        const int solidTo = std::clamp(left + span.solidTo, solidFrom, xTo);
        run(xFrom, solidFrom, solidTo);
        std::memcpy(d + solidFrom, s + (solidFrom - left), std::size_t(solidTo - solidFrom) * 4);
        run(solidTo, xTo, rowEnd);
    }
}

std::size_t SpriteCache::pixels() {
    return cache().pixels;
}

void SpriteCache::clear() {
    Cache& c = cache();
    c.entries.clear();
    c.last = 0;
    c.pixels = 0;
}

}  // namespace rt
