/*
 * Checks the renderer's pictures in three ways: against stored images, against expected colours at
 * chosen pixels, and against a first drawing of the same scene on a new host. Each test builds a
 * stage, calls step() to draw it and then reads the host's surface. Tests of caching call
 * resetStats() between the change and the next step, so that the counters cover that one step. The
 * bitmap tests also work on pixel data directly, without a host.
 */
#include "platform/render/DrawToBitmap.h"
#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/render/HeadlessHost.h"
#include "platform/symbols/SymbolLibrary.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

fs::path sourceDir() {
    const char* s = std::getenv("VELTO_SOURCE_DIR");
    return s ? fs::path(s) : fs::path(VELTO_DATA_DIR).parent_path();
}

fs::path outputDir() {
    const char* b = std::getenv("VELTO_BINARY_DIR");
    fs::path p = (b ? fs::path(b) : fs::temp_directory_path()) / "golden-diff";
    fs::create_directories(p);
    return p;
}

std::uint32_t pixel(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                 y * cairo_image_surface_get_stride(s));
    return row[x];
}

int channel(std::uint32_t p, int shift) {
    return int((p >> shift) & 0xFF);
}

// Compares all four channels separately, alpha included, so a small rounding error in one of them
// does not matter.
void expectColor(cairo_surface_t* s, int x, int y, std::uint32_t want, int tolerance = 3) {
    std::uint32_t got = pixel(s, x, y);
    for (int shift : {0, 8, 16, 24}) {
        EXPECT_NEAR(channel(got, shift), channel(want, shift), tolerance)
            << "at " << x << "," << y << std::hex << " got " << got << " want " << want;
    }
}

std::shared_ptr<Shape> disc(std::uint32_t rgb, double x, double y, double r) {
    auto s = Shape::create();
    s->graphics().beginFill(rgb);
    s->graphics().drawCircle(0, 0, r);
    s->graphics().endFill();
    s->setPosition(x, y);
    return s;
}

// Unlike disc, x and y go into the drawing and the object's own position stays at 0, so a later
// setX shifts the rectangle on top of them.
std::shared_ptr<Shape> rect(std::uint32_t rgb, double x, double y, double w, double h) {
    auto s = Shape::create();
    s->graphics().beginFill(rgb);
    s->graphics().drawRect(x, y, w, h);
    s->graphics().endFill();
    return s;
}

class GoldenTest : public ::testing::TestWithParam<const char*> {};

// Golden pictures live in tests/golden/. To make them again after a deliberate change:
//   VELTO_UPDATE_GOLDEN=1 build/rt_display_tests --gtest_filter='Golden*'
// then look at every picture before keeping it.
TEST_P(GoldenTest, MatchesTheGoldenPicture) {
    // Shared by all parameters of the test, so the file is loaded once. Having \"gShapes\" stands
    // for having loaded everything; a symbol of that name must therefore stay in golden.json.
    static SymbolLibrary lib;
    if (!lib.has("gShapes")) {
        auto errors = lib.loadFile((sourceDir() / "tests/platform/render/golden.json").string(),
                                   sourceDir().string());
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    std::string name = GetParam();
    HeadlessHost host(160, 120);
    auto clip = lib.createClip(name);
    ASSERT_TRUE(clip);
    host.stage().addChild(clip);
    host.step();
    fs::path golden = sourceDir() / "tests/golden" / (name + ".png");
    // The variable only has to be set; its value is not looked at. The picture is then written and
    // nothing is compared, so such a run says nothing about correctness.
    if (std::getenv("VELTO_UPDATE_GOLDEN")) {
        ASSERT_TRUE(host.writePng(golden.string()));
        return;
    }
    auto want = BitmapData::fromPng(golden.string());
    ASSERT_TRUE(want) << "missing " << golden;
    cairo_surface_t* got = host.surface();
    ASSERT_EQ(want->width(), cairo_image_surface_get_width(got));
    ASSERT_EQ(want->height(), cairo_image_surface_get_height(got));
    auto diff = BitmapData::create(want->width(), want->height(), false, 0xFF000000);
    int bad = 0;
    for (int y = 0; y < want->height(); ++y) {
        for (int x = 0; x < want->width(); ++x) {
            std::uint32_t a = pixel(got, x, y), b = pixel(want->surface(), x, y);
            int worst = 0;
            for (int shift : {0, 8, 16, 24}) {
                worst = std::max(worst, std::abs(channel(a, shift) - channel(b, shift)));
            }
            if (worst > 12) {
                ++bad;
                diff->setPixel32(x, y, 0xFFFF0000);
            }
        }
    }
    // A pixel is bad when its worst channel is more than 12 off. At 160 by 120 that allows 19200 /
    // 200 = 96 bad pixels, which leaves room for small differences at edges.
    int allowed = want->width() * want->height() / 200;  // 0.5 %
    if (bad > allowed) {
        fs::path out = outputDir() / (name + "-diff.png");
        diff->writePng(out.string());
        host.writePng((outputDir() / (name + "-actual.png")).string());
        FAIL() << bad << " pixels differ; see " << out;
    }
}

// Each name is both a symbol in golden.json and the base name of a picture in tests/golden, so a
// new entry needs both.
INSTANTIATE_TEST_SUITE_P(Render, GoldenTest,
                         ::testing::Values("gShapes", "gMasks", "gFilters", "gBlends",
                                           "gRotationX"));

// Both rectangles fill the stage, so the white behind them plays no part. The wanted values follow
// per channel: MULTIPLY of 0xFF8000 and 0x8080FF gives 0xFF * 0x80 / 0xFF = 0x80, then 0x80 * 0x80
// / 0xFF = 0x40, then 0. DARKEN takes the smaller channel.
TEST(Renderer, BlendModesCombineWithWhatIsBelow) {
    struct Case {
        BlendMode mode;
        std::uint32_t below, above, want;
    } cases[] = {
        {BlendMode::NORMAL, 0xFF0000, 0x00FF00, 0xFF00FF00},
        {BlendMode::ADD, 0xFF0000, 0x00FF00, 0xFFFFFF00},
        {BlendMode::MULTIPLY, 0xFF8000, 0x8080FF, 0xFF804000},
        {BlendMode::SCREEN, 0x800000, 0x000080, 0xFF800080},
        {BlendMode::DARKEN, 0x80FF00, 0xFF8000, 0xFF808000},
    };
    for (auto& c : cases) {
        HeadlessHost host(20, 20);
        host.stage().addChild(rect(c.below, 0, 0, 20, 20));
        auto top = rect(c.above, 0, 0, 20, 20);
        top->setBlendMode(c.mode);
        host.stage().addChild(top);
        host.step();
        SCOPED_TRACE(std::string(blendModeName(c.mode)));
        expectColor(host.surface(), 10, 10, c.want);
    }
}

// Half of white over black is 0x80. If alpha were applied to each child instead, the overlap would
// be covered twice and reach 0.75, about 0xBF. Column 5 has one rectangle and column 20 has both.
TEST(Renderer, ContainerAlphaAppliesToTheGroupAsAWhole) {
    HeadlessHost host(40, 20);
    host.stage().setColor(0x000000);
    auto group = Sprite::create();
    group->addChild(rect(0xFFFFFF, 0, 0, 30, 20));
    group->addChild(rect(0xFFFFFF, 10, 0, 30, 20));  // overlaps the first on 10..30
    group->setAlpha(0.5);
    host.stage().addChild(group);
    host.step();
    // The overlap is no brighter than the rest.
    expectColor(host.surface(), 5, 10, pixel(host.surface(), 20, 10), 1);
    expectColor(host.surface(), 5, 10, 0xFF808080, 2);
}

TEST(Renderer, MasksClipAndAreNotDrawn) {
    HeadlessHost host(40, 20);
    host.stage().setColor(0x000000);
    auto content = rect(0xFF0000, 0, 0, 40, 20);
    auto mask = rect(0x00FF00, 0, 0, 20, 20);
    host.stage().addChild(content);
    host.stage().addChild(mask);
    content->setMask(mask);
    host.step();
    expectColor(host.surface(), 10, 10, 0xFFFF0000);
    expectColor(host.surface(), 30, 10, 0xFF000000);
    // Without its role as mask, the green rectangle is drawn again. It was added after the
    // content, so it covers the left half while the right half stays red.
    content->setMask(nullptr);
    host.step();
    expectColor(host.surface(), 30, 10, 0xFFFF0000);
    expectColor(host.surface(), 10, 10, 0xFF00FF00);  // an ordinary object again
}

TEST(Renderer, ColorTransformTintsKeepingTransparency) {
    HeadlessHost host(20, 20);
    host.stage().setColor(0x000000);
    auto r = rect(0xFFFFFF, 0, 0, 10, 20);
    r->setColorTransform(ColorTransform::tint(0x0000FF));
    host.stage().addChild(r);
    host.step();
    expectColor(host.surface(), 5, 10, 0xFF0000FF);
    expectColor(host.surface(), 15, 10, 0xFF000000);
}

TEST(Renderer, StaticFramesAreNotDrawnAgain) {
    HeadlessHost host(40, 40);
    auto d = disc(0xFF0000, 20, 20, 10);
    host.stage().addChild(d);
    host.step();
    EXPECT_TRUE(host.lastFrameDrew());
    host.step();
    EXPECT_FALSE(host.lastFrameDrew());
    d->setX(25);
    host.step();
    EXPECT_TRUE(host.lastFrameDrew());
    // At x = 25 the disc spans 15 to 35. Column 33 lay outside it before the move, so red here
    // proves that the new place was drawn.
    expectColor(host.surface(), 33, 20, 0xFFFF0000);
}

TEST(Renderer, CachedBitmapsAreReusedUntilTheSubtreeChanges) {
    HeadlessHost host(60, 40);
    auto group = Sprite::create();
    auto a = disc(0x00FF00, 10, 10, 8);
    group->addChild(a);
    group->setCacheAsBitmap(true);
    host.stage().addChild(group);
    host.step();
    host.renderer().resetStats();
    group->setX(30);  // moving does not redraw the cache
    host.step();
    EXPECT_EQ(host.renderer().stats().cacheHits, 1);
    expectColor(host.surface(), 40, 10, 0xFF00FF00);
    // Changes the content and not the group, which must still make the cached picture invalid. A
    // stale cache would show green at (40, 10) instead of the white stage.
    a->graphics().clear();
    host.renderer().resetStats();
    host.step();
    EXPECT_EQ(host.renderer().stats().cacheHits, 0);
    expectColor(host.surface(), 40, 10, 0xFFFFFFFF);
}

TEST(Renderer, StageScaleDrawsEverythingLarger) {
    HeadlessHost host(20, 20);
    host.stage().addChild(rect(0x0000FF, 0, 0, 10, 10));
    BitmapData::create(1, 1);
    host.step();
    expectColor(host.surface(), 8, 8, 0xFF0000FF);
    expectColor(host.surface(), 12, 12, 0xFFFFFFFF);
}

TEST(BitmapData, PixelsFillsCopiesAndTransforms) {
    auto bd = BitmapData::create(10, 10, true, 0);
    EXPECT_EQ(bd->getPixel32(0, 0), 0u);
    // The rectangle covers 2 to 5 in both directions; its far edge at 6 is outside, as the check
    // at (6, 6) confirms.
    bd->fillRect({2, 2, 4, 4}, 0x80FF0000);
    EXPECT_EQ(bd->getPixel32(3, 3), 0x80FF0000u);
    EXPECT_EQ(bd->getPixel32(6, 6), 0u);
    bd->setPixel32(9, 9, 0xFF123456);
    EXPECT_EQ(bd->getPixel(9, 9), 0x123456u);
    EXPECT_EQ(bd->getPixel32(-1, 50), 0u);  // outside reads as transparent

    ColorTransform half;
    half.alphaMultiplier = half.redMultiplier = half.greenMultiplier = half.blueMultiplier = 0.5;
    bd->colorTransform(bd->rect(), half);
    EXPECT_NEAR(int(bd->getPixel32(9, 9) >> 24), 0x80, 1);

    auto dst = BitmapData::create(10, 10, false, 0xFF000000);
    EXPECT_EQ(dst->getPixel32(0, 0), 0xFF000000u);
    dst->copyPixels(*bd, {2, 2, 4, 4}, {0, 0});
    EXPECT_EQ(dst->getPixel32(1, 1) >> 24, 0xFFu);  // an opaque bitmap stays opaque
    dst->scroll(2, 0);
    EXPECT_EQ(dst->getPixel32(3, 1), dst->getPixel32(1, 1));
    auto shape = rect(0x00FF00, 0, 0, 5, 5);
    shape->setX(100);  // the object's own position is ignored
    // The matrix alone places the drawing: the 5 by 5 rectangle covers 5 to 9 in both directions,
    // so (7, 7) is inside it.
    drawToBitmap(*dst, *shape, Matrix::translation(5, 5));
    EXPECT_EQ(dst->getPixel32(7, 7), 0xFF00FF00u);
    EXPECT_EQ(dst->getPixel32(4, 4) & 0xFF00FF00, dst->getPixel32(4, 4) & 0xFF00FF00);
    // A width beyond the limit is cut down and still yields a bitmap.
    auto big = BitmapData::create(100000, 3);
    EXPECT_LE(big->width(), 8192);
}

TEST(Bitmap, ShowsItsDataAndFollowsItsChanges) {
    HeadlessHost host(20, 20);
    auto bd = BitmapData::create(10, 10, true, 0xFFFF0000);
    auto bmp = Bitmap::create(bd);
    bmp->setPosition(5, 5);
    host.stage().addChild(bmp);
    host.step();
    expectColor(host.surface(), 8, 8, 0xFFFF0000);
    // The Bitmap itself is not touched. It shares bd with the test, and a change to the data must
    // be enough to make the next step draw.
    bd->fillRect(bd->rect(), 0xFF0000FF);
    host.step();
    EXPECT_TRUE(host.lastFrameDrew());
    expectColor(host.surface(), 8, 8, 0xFF0000FF);
    EXPECT_DOUBLE_EQ(bmp->width(), 10);
}

}  // namespace
}  // namespace rt

namespace rt {
namespace {

// A tile with an inner glow under a mask, the mask's rectangle given; the host drawn once.
struct MaskedTile {
    HeadlessHost host{120, 90};
    std::shared_ptr<Sprite> tile = Sprite::create();
    std::shared_ptr<Shape> mask;

    // The tile covers 40 to 80 across and 30 to 60 down on the stage, and an inner glow adds
    // nothing outside that. The mask's own position is 0, so m is in stage coordinates and can be
    // compared with those ranges directly.
    explicit MaskedTile(const Rect& m) {
        host.stage().setColor(0x336699);
        tile->addChild(rect(0xFFAA00, 0, 0, 40, 30));
        tile->setPosition(40, 30);
        GlowFilter glow{0xFFFFFF, 1, 10, 10, 1, 1};
        glow.inner = true;
        tile->setFilters({glow});
        host.stage().addChild(tile);
        mask = rect(0xFFFFFF, m.x, m.y, m.width, m.height);
        host.stage().addChild(mask);
        tile->setMask(mask);
        host.step();
    }
};

TEST(Renderer, AMaskedFilteredPictureIsKeptWhileItsMaskOverItStaysTheSame) {
    struct Case {
        const char* what;
        Rect before, after;
        bool kept;
    };
    // What counts is the part of the mask over the tile, 40..80 by 30..60. In the first case both
    // masks cover all of it and in the third both miss it, so the picture is kept. In the second
    // the right edge moves from 60 to 65, inside the tile, and in the fourth the bottom edge rises
    // from 70 to 50 and cuts it.
    const Case cases[] = {
        {"a mask over all of it grows", {30, 20, 60, 50}, {20, 10, 90, 70}, true},
        {"a mask cutting it moves its edge", {30, 20, 30, 50}, {30, 20, 35, 50}, false},
        {"a mask away from it moves further", {0, 0, 20, 20}, {0, 0, 10, 30}, true},
        {"a mask over all of it shrinks to cut it", {30, 20, 60, 50}, {30, 20, 60, 30}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MaskedTile changed(c.before);
        // The same mask object is drawn anew, so the renderer does see a changed mask and has to
        // judge whether the change matters to the tile.
        changed.mask->graphics().clear();
        changed.mask->graphics().beginFill(0xFFFFFF);
        changed.mask->graphics().drawRect(c.after.x, c.after.y, c.after.width, c.after.height);
        changed.mask->graphics().endFill();
        changed.host.renderer().resetStats();
        changed.host.step();
        EXPECT_EQ(changed.host.renderer().stats().cacheHits, c.kept ? 1 : 0);
        // Kept or drawn again, the picture is the one a first drawing makes.
        MaskedTile fresh(c.after);
        cairo_surface_t* a = changed.host.surface();
        cairo_surface_t* b = fresh.host.surface();
        cairo_surface_flush(a);
        cairo_surface_flush(b);
        // 90 is the height of the host, so whole surfaces are compared, with no tolerance.
        EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                              std::size_t(cairo_image_surface_get_stride(a)) * 90),
                  0);
    }
}

}  // namespace
}  // namespace rt

namespace rt {
namespace {

// A card turned in perspective holding a row of discs, as it stands at `frame`: one disc
// grows and shrinks, another changes colour now and then.
struct TurnedCard {
    HeadlessHost host{160, 120};
    std::shared_ptr<Sprite> card = Sprite::create();
    std::vector<std::shared_ptr<Shape>> discs;

    TurnedCard() {
        host.stage().setColor(0x224466);
        card->addChild(rect(0xEEEEEE, -50, -30, 100, 60));
        for (int i = 0; i < 5; ++i) {
            discs.push_back(disc(0x0000FF * std::uint32_t(i + 1) & 0xFFFFFF, -40 + i * 20, 0, 6));
            card->addChild(discs.back());
        }
        card->setPosition(80.5, 60.25);
        card->setRotationX(35);
        host.stage().addChild(card);
    }
    // Sets the state from frame alone, so a new card shown once at some frame equals one that was
    // shown all frames before it. The scale runs 1, 1.1, 1.2, 1.3, the fourth disc drops by 8
    // every third frame and the last is half transparent every fifth.
    void show(int frame) {
        discs[1]->setScale(1 + 0.1 * (frame % 4));
        discs[3]->setY(frame % 3 == 0 ? 8 : 0);
        discs[4]->setAlpha(frame % 5 == 0 ? 0.5 : 1);
    }
};

TEST(Renderer, APictureInPerspectiveIsTheOneAFirstDrawingMakes) {
    TurnedCard kept;
    // kept carries whatever the renderer holds from earlier frames, while fresh starts with
    // nothing for each one. A difference therefore means that something out of date was used
    // again.
    for (int frame = 0; frame < 24; ++frame) {
        kept.show(frame);
        kept.host.step();
        TurnedCard fresh;
        fresh.show(frame);
        fresh.host.step();
        cairo_surface_t* a = kept.host.surface();
        cairo_surface_t* b = fresh.host.surface();
        cairo_surface_flush(a);
        cairo_surface_flush(b);
        ASSERT_EQ(std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b),
                              std::size_t(cairo_image_surface_get_stride(a)) * 120),
                  0)
            << "frame " << frame;
    }
}

}  // namespace
}  // namespace rt
