/*
 * Checks SpriteCache, which hands out turned and scaled copies of bitmaps, against cairo's own
 * painting and against its rules for sharing and refusing. Helper functions build small bitmaps
 * and a background with varied coverage; blendsAsCairo() then draws a sprite once through cairo
 * and once through blendOver() and compares the bytes. The cache is static and outlives a test, so
 * the fixture clears it before and after each one. The later tests compare the pointers from get()
 * and the total from pixels() to tell a reused sprite from a new or refused one.
 */
#include "platform/render/SpriteCache.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A small picture with every kind of pixel: clear, opaque and half-covered, in several colours.
rt::BitmapDataPtr picture() {
    // Colours here may exceed their alpha, such as blue 0x90 beside alpha 40, so these pixels are
    // not premultiplied. The partial alphas run from 40 to at most 40 + 17 * 11 = 227, which stays
    // below opaque and inside a byte.
    std::vector<std::uint32_t> argb(12 * 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 12; ++x) {
            const std::uint32_t a = (x + y) % 4 == 0             ? 0
                                    : (x * 37 + y * 59) % 4 == 1 ? 255
                                                                 : 40 + 17 * x;
            argb[std::size_t(y * 12 + x)] =
                a << 24 | std::uint32_t(x * 21) << 16 | std::uint32_t(y * 28) << 8 | 0x90;
        }
    }
    return rt::BitmapData::fromPixels(12, 9, argb.data());
}

// A background of varied, partly transparent pixels.
cairo_surface_t* background() {
    // The caller owns the returned surface and must destroy it. Flushing before the direct writes
    // and marking dirty after them is what cairo requires when its pixels are touched from
    // outside.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < 40; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(d + y * stride);
        for (int x = 0; x < 40; ++x) {
            // The left half is opaque; the right half goes from clear in the top row to 39 * 6 =
            // 234 in the bottom one.
            const std::uint32_t a = x < 20 ? 255 : std::uint32_t(y * 6);
            // Cairo's ARGB32 holds premultiplied colour, so each channel is scaled by alpha. At y
            // = 20 alpha is 120, and 200 is stored as 200 * 120 / 255 = 94.
            auto pm = [a](std::uint32_t c) { return c * a / 255; };
            row[x] = a << 24 | pm(std::uint32_t(x * 6)) << 16 | pm(200) << 8 |
                     pm(std::uint32_t(255 - y * 5));
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Both surfaces must be ARGB32 and 40 x 40, as background() makes them: the row count is fixed and
// the stride of the first is used for both.
bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int stride = cairo_image_surface_get_stride(a);
    return std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                       std::size_t(stride) * 40) == 0;
}

// A sprite blended over the background against cairo painting it, at places half off the
// target and boxes that cut it, with every kind of fade.
void blendsAsCairo(const rt::SpriteCache::Sprite& sprite) {
    struct Place {
        int left, top;
    };
    struct Box {
        int x0, y0, x1, y1;
    };
    const Place places[] = {{5, 7}, {-9, -6}, {27, 30}};
    // The right and bottom edges are exclusive: the second box covers 12 x 9 pixels. The first is
    // the whole target, so only the target's own edges cut the sprite.
    const Box boxes[] = {{0, 0, 40, 40}, {10, 12, 22, 21}};
    // The fades include values next to the ends, where rounding matters: 0.002 of 255 is about
    // half a level. At 0 the background must come out unchanged.
    for (double alpha : {1.0, 0.9999, 0.75, 0.5, 0.33, 0.01, 0.002, 0.0}) {
        for (const Place& p : places) {
            for (const Box& b : boxes) {
                SCOPED_TRACE(testing::Message() << "alpha " << alpha << " at " << p.left << ","
                                                << p.top << " box " << b.x0 << "," << b.y0);
                cairo_surface_t* expected = background();
                cairo_t* cr = cairo_create(expected);
                // The clip gives cairo the same limits that blendOver() takes as its box
                // arguments.
                cairo_rectangle(cr, b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0);
                cairo_clip(cr);
                cairo_set_source_surface(cr, sprite.surface(), p.left, p.top);
                cairo_paint_with_alpha(cr, alpha);
                cairo_destroy(cr);

                cairo_surface_t* blended = background();
                sprite.blendOver(cairo_image_surface_get_data(blended),
                                 cairo_image_surface_get_stride(blended), p.left, p.top, b.x0, b.y0,
                                 b.x1, b.y1, alpha);
                // blendOver() wrote straight into the surface's memory, so cairo has to be told
                // before it uses the surface again.
                cairo_surface_mark_dirty(blended);
                EXPECT_TRUE(samePixels(blended, expected));
                cairo_surface_destroy(expected);
                cairo_surface_destroy(blended);
            }
        }
    }
}

// Without the clearing, sprites left by one test could satisfy a get() in the next or add to its
// pixels() total.
class SpriteCacheTest : public ::testing::Test {
  protected:
    void SetUp() override { rt::SpriteCache::clear(); }
    void TearDown() override { rt::SpriteCache::clear(); }
};

// An opaque block with a clear hole and a half-covered edge.
rt::BitmapDataPtr block() {
    std::vector<std::uint32_t> argb(14 * 10, 0xFFE04010);
    for (int x = 0; x < 14; ++x) {
        argb[std::size_t(x)] = 0x80FFFFFF;
    }
    // The hole is at column 6, row 5, inside the opaque area, so an opaque run is broken in the
    // middle of a row.
    argb[std::size_t(5 * 14 + 6)] = 0;
    return rt::BitmapData::fromPixels(14, 10, argb.data());
}

// Rows of a half-covered pixel, two opaque ones and half-covered ones after them.
rt::BitmapDataPtr stripes() {
    std::vector<std::uint32_t> argb(9 * 6, 0x60308040);
    for (int y = 0; y < 6; ++y) {
        // The opaque pair starts at column 1 on even rows and column 2 on odd ones, so runs begin
        // at different offsets.
        argb[std::size_t(y * 9 + 1 + y % 2)] = argb[std::size_t(y * 9 + 2 + y % 2)] = 0xFF2040F0;
    }
    return rt::BitmapData::fromPixels(9, 6, argb.data());
}

TEST_F(SpriteCacheTest, BlendsAsCairoPaintsToTheBit) {
    const auto varied = picture();
    const auto solid = block();
    const auto striped = stripes();
    // All three sprites are fetched before the first is used, so a later get() must leave the
    // earlier pointers valid. One is turned and scaled; the other two are upright at their own
    // size.
    for (const rt::SpriteCache::Sprite* sprite :
         {rt::SpriteCache::get(varied, {-6, -4.5}, 0.7, 1.3, true),
          rt::SpriteCache::get(solid, {-7, -5}, 0, 1, false),
          rt::SpriteCache::get(striped, {-4, -3}, 0, 1, false)}) {
        ASSERT_NE(sprite, nullptr);
        blendsAsCairo(*sprite);
    }
}
TEST_F(SpriteCacheTest, OneStepSharesOneSpriteAndNewPixelsMakeItAgain) {
    const auto data = picture();
    const rt::SpriteCache::Sprite* first = rt::SpriteCache::get(data, {0, 0}, 0.30, 1.0, true);
    ASSERT_NE(first, nullptr);
    const std::size_t kept = rt::SpriteCache::pixels();
    // Within half a step of turn (1/64 of a turn) and of size (4%): the same sprite.
    EXPECT_EQ(rt::SpriteCache::get(data, {0, 0}, 0.33, 1.02, true), first);
    // An unchanged total shows that the second request stored nothing more.
    EXPECT_EQ(rt::SpriteCache::pixels(), kept);
    // A step of turn is about 0.098 radians: 0.30 and 0.33 lie at 3.06 and 3.36 steps, but 0.50
    // lies at 5.09 and needs another sprite. The next check shows that the corner's offset from
    // the pivot also tells sprites apart.
    EXPECT_NE(rt::SpriteCache::get(data, {0, 0}, 0.30 + 0.2, 1.0, true), first);
    EXPECT_NE(rt::SpriteCache::get(data, {-6, -4.5}, 0.30, 1.0, true), first);

    // Reads the pixel at the middle of the sprite, where the pivot lies. The stride counts bytes,
    // so the row is found before the cast to 32-bit pixels.
    auto centre = [](const rt::SpriteCache::Sprite* s) {
        cairo_surface_flush(s->surface());
        const unsigned char* d = cairo_image_surface_get_data(s->surface());
        const int stride = cairo_image_surface_get_stride(s->surface());
        return reinterpret_cast<const std::uint32_t*>(d + (s->side() / 2) * stride)[s->side() / 2];
    };
    // With its corner at (-1, -1), the picture's pixel (1, 1) sits on the pivot.
    const rt::SpriteCache::Sprite* upright = rt::SpriteCache::get(data, {-1, -1}, 0, 1, false);
    ASSERT_NE(upright, nullptr);
    // The pixel is kept by value, so the older sprite need not be read once the cache has been
    // asked again.
    const std::uint32_t before = centre(upright);
    // Red goes on the neighbouring pixel and green on the one at the pivot, so a sprite placed one
    // pixel off would show the wrong colour. Opaque green reads the same premultiplied or not,
    // which allows the exact comparison below.
    data->setPixel32(0, 0, 0xFFFF0000);
    data->setPixel32(1, 1, 0xFF00FF00);
    const rt::SpriteCache::Sprite* again = rt::SpriteCache::get(data, {-1, -1}, 0, 1, false);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(centre(again), before);
    EXPECT_EQ(centre(again), 0xFF00FF00u);
}

TEST_F(SpriteCacheTest, RefusesWhatItCannotHoldWell) {
    const auto data = picture();
    const auto big = rt::BitmapData::create(200, 200, true, 0xFF336699);
    struct Case {
        const char* what;
        rt::BitmapDataPtr data;
        double radians, scale;
    };
    // For the 12 x 9 picture, a scale of 0.01 would leave about a tenth of a pixel, and 40 would
    // make it 480 wide. The turn that is not a number compares false with everything, so a plain
    // range test could let it through.
    const Case cases[] = {
        {"larger than a sprite may be", big, 0, 1},
        {"too small a size", data, 0, 0.01},
        {"too large a size", data, 0, 40},
        {"no size", data, 0, 0},
        {"an undefined turn", data, std::nan(""), 1},
        {"no bitmap", nullptr, 0, 1},
        {"an empty bitmap", rt::BitmapData::create(0, 0), 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rt::SpriteCache::get(c.data, {0, 0}, c.radians, c.scale, true), nullptr)
            << c.what;
    }
    // The fixture started from an empty cache, so zero here means that no refused request left
    // pixels behind.
    EXPECT_EQ(rt::SpriteCache::pixels(), 0u);
}

}  // namespace
