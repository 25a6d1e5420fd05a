/*
 * Checks that redrawing only the changed parts of a frame leaves the same pixels as redrawing all
 * of it. Two copies of a scene get the same scripted changes, one on a host with damage regions on
 * and one with them off, and their surfaces are compared after each step. The order is
 * play(frame), then step(), then the checks, because the surface, lastDamage() and lastFrameDrew()
 * are read as the latest step left them. The layer tests read renderer counters instead, which are
 * reset just before the step being measured.
 */
#include "platform/render/DamageTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/render/HeadlessHost.h"
#include "platform/text/TextField.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

// The circle is drawn about the shape's own origin, so x and y place its centre: with x = 30.5 and
// r = 12 it covers 18.5 to 42.5 across.
std::shared_ptr<Shape> disc(std::uint32_t rgb, double x, double y, double r) {
    auto s = Shape::create();
    s->graphics().beginFill(rgb);
    s->graphics().drawCircle(0, 0, r);
    s->graphics().endFill();
    s->setPosition(x, y);
    return s;
}

std::shared_ptr<Shape> box(std::uint32_t rgb, double x, double y, double w, double h) {
    auto s = Shape::create();
    s->graphics().lineStyle(2, 0x202020);
    s->graphics().beginFill(rgb, 0.9);
    s->graphics().drawRoundRect(0, 0, w, h, 6);
    s->graphics().endFill();
    s->setPosition(x, y);
    return s;
}

// A screen with something of every kind the renderer draws, and a script that changes one
// thing or another each frame.
struct Scene {
    HeadlessHost host{240, 160};
    std::shared_ptr<Shape> mover, fader, blended, shadowed, glowing, hidden;
    std::shared_ptr<Sprite> crowd, masked, card, spare;
    std::shared_ptr<Shape> maskShape;
    std::shared_ptr<TextField> label;
    std::shared_ptr<BitmapData> pixels;

    // The two scenes compared must differ in nothing but damageRegions, so the content is built
    // from constants. The order of the addChild calls is the drawing order, bottom first.
    explicit Scene(bool damageRegions) {
        host.setDamageRegions(damageRegions);
        Stage& s = host.stage();
        s.setColor(0x223344);
        s.addChild(box(0x3366AA, 5, 5, 230, 40));
        crowd = Sprite::create();
        for (int i = 0; i < 20; ++i) {
            // Multiplication binds tighter than &, so the colour is the product cut to 24 bits: i
            // = 14 gives 0x10F0A0 * 5 = 0x54B320. The same i lands at (36, 9) with radius 4 + 14 %
            // 3 = 6. Centres are 9 apart, so larger discs overlap their neighbours.
            crowd->addChild(disc(0x10F0A0u * std::uint32_t(i % 5 + 1) & 0xFFFFFF, (i % 10) * 9,
                                 (i / 10) * 9, 4 + i % 3));
        }
        crowd->setPosition(120.3, 100.6);
        s.addChild(crowd);
        mover = disc(0xFF3300, 30.5, 80.25, 12);
        s.addChild(mover);
        fader = box(0x00CC66, 60, 60, 30, 20);
        s.addChild(fader);
        blended = disc(0x20FF20, 100, 70, 15);
        blended->setBlendMode(BlendMode::ADD);
        s.addChild(blended);
        glowing = disc(0xFFE066, 190, 70, 10);
        glowing->setFilters({GlowFilter{0xFF8800, 1, 10, 10, 2, 2}});
        s.addChild(glowing);
        shadowed = box(0xFFFFFF, 150, 20, 30, 18);
        shadowed->setFilters({DropShadowFilter{}});
        s.addChild(shadowed);
        masked = Sprite::create();
        masked->addChild(box(0xE63946, 0, 0, 50, 40));
        masked->addChild(box(0x457B9D, 25, 0, 50, 40));
        masked->setPosition(20, 110);
        // The mask is a child of the stage, not of masked, so its position is in stage coordinates
        // and case 2 of play can move it alone.
        maskShape = disc(0x000000, 45, 130, 18);
        s.addChild(masked);
        s.addChild(maskShape);
        masked->setMask(maskShape);
        card = Sprite::create();
        card->addChild(box(0xFFCC33, -20, -12, 40, 24));
        card->setPosition(200, 130);
        card->setRotationX(30);
        s.addChild(card);
        label = TextField::create();
        label->setWidth(90);
        label->setHeight(20);
        label->setText("Score 0");
        label->setPosition(10, 10);
        s.addChild(label);
        pixels = BitmapData::create(16, 16, true, 0x80FF00FF);
        auto bmp = Bitmap::create(pixels, true);
        bmp->setPosition(100, 20);
        bmp->setRotation(10);
        s.addChild(bmp);
        hidden = disc(0x9999FF, 80, 130, 9);
        s.addChild(hidden);
        spare = Sprite::create();
        spare->addChild(disc(0xFFFFFF, 0, 0, 6));
        spare->setPosition(160, 140);
    }

    // Applies the change chosen by frame % 12. Many changes are relative to the current state, so
    // two scenes stay equal only if both get the same calls in the same order. The 120 frames of
    // the test run the cycle ten times, which takes the toggles both ways.
    void play(int frame) {
        Stage& s = host.stage();
        switch (frame % 12) {
            case 0:
                mover->setPosition(mover->x() + 3.3, mover->y() - 1.1);
                break;
            case 1:
                fader->setAlpha(fader->alpha() > 0.3 ? fader->alpha() - 0.25 : 1);
                glowing->setX(glowing->x() - 2);
                break;
            case 2:
                glowing->setX(glowing->x() + 1.5);
                maskShape->setX(maskShape->x() + 4);
                break;
            case 3:
                label->setText("Score " + std::to_string(frame * 10));
                break;
            case 4:
                // Only the pixel data changes here, not the Bitmap showing it, so the change has
                // to reach the screen through the data. In these frames frame % 16 is 4, 0, 12 or
                // 8, so the strip of 3 columns stays inside the 16.
                pixels->fillRect({double(frame % 16), 0, 3, 16}, 0xFF00FFFF);
                crowd->setPosition(crowd->x() - 4.7, crowd->y() - 1);
                break;
            case 5:
                hidden->setVisible(!hidden->visible());
                blended->setY(blended->y() + 2);
                break;
            case 6:
                if (spare->parent()) {
                    s.removeChild(spare.get());
                } else {
                    s.addChild(spare);
                }
                break;
            case 7:
                // Changes nothing but the stacking order. Over successive cycles frame % 5 is 2,
                // 4, 1, 3, 0, so the mover goes to the top or up to four places below it. The
                // stage keeps at least 13 children, so the index stays in range.
                s.setChildIndex(mover.get(), s.numChildren() - 1 - frame % 5);
                card->setRotationX(card->rotationX() + 7);
                break;
            case 8:
                // Moves one disc while the crowd's own properties stay as they are, so the change
                // has to be noticed from inside the container. The index goes 8, 0, 12, 4, 16 and
                // round again.
                crowd->getChildAt(frame % 20)->setY(crowd->getChildAt(frame % 20)->y() + 2);
                break;
            case 9:
                shadowed->setRotation(shadowed->rotation() + 5);
                masked->setAlpha(masked->alpha() > 0.5 ? 0.4 : 1);
                break;
            case 10:
                mover->setScale(mover->scaleX() > 1.2 ? 1 : 1.3);
                break;
            default:
                break;  // a frame where nothing changes
        }
    }
};

void writePng(cairo_surface_t* s, const std::string& name) {
    const char* b = std::getenv("VELTO_BINARY_DIR");
    fs::path dir = (b ? fs::path(b) : fs::temp_directory_path()) / "golden-diff";
    fs::create_directories(dir);
    cairo_surface_write_to_png(s, (dir / name).c_str());
}

// The first differing pixel, or -1.
long firstDifference(cairo_surface_t* a, cairo_surface_t* b) {
    // Cairo may hold back drawing, so both surfaces are flushed before their memory is read. Size
    // and stride are then taken from a alone and used for b too, so the two must be image surfaces
    // of equal size with 4 bytes per pixel.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    int h = cairo_image_surface_get_height(a), w = cairo_image_surface_get_width(a);
    int stride = cairo_image_surface_get_stride(a);
    for (int y = 0; y < h; ++y) {
        const auto* ra = cairo_image_surface_get_data(a) + std::size_t(y) * stride;
        const auto* rb = cairo_image_surface_get_data(b) + std::size_t(y) * stride;
        if (std::memcmp(ra, rb, std::size_t(w) * 4) != 0) {
            for (int x = 0; x < w; ++x) {
                if (std::memcmp(ra + x * 4, rb + x * 4, 4) != 0) {
                    // The offset packs both coordinates: at width 240, pixel (5, 2) gives 485, and
                    // the caller gets it back as 485 % 240 = 5 and 485 / 240 = 2.
                    return long(y) * w + x;
                }
            }
        }
    }
    return -1;
}

double area(const std::vector<Rect>& rects) {
    double a = 0;
    for (const Rect& r : rects) {
        a += r.width * r.height;
    }
    return a;
}

TEST(DamageRegions, FramesAreThePixelsOfFullRedraws) {
    Scene damaged(true), full(false);
    int partial = 0;
    for (int frame = 0; frame < 120; ++frame) {
        damaged.play(frame);
        full.play(frame);
        damaged.host.step();
        full.host.step();
        EXPECT_EQ(damaged.host.lastFrameDrew(), full.host.lastFrameDrew()) << "frame " << frame;
        double drawn = area(damaged.host.lastDamage());
        // Counts frames drawn in part: 0 means nothing was drawn, and 240 * 160 = 38400 is the
        // area of a full frame. Without this count the test would also pass if every frame were
        // redrawn whole, since the pixels would match then too.
        partial += drawn > 0 && drawn < 240 * 160 ? 1 : 0;
        long at = firstDifference(damaged.host.surface(), full.host.surface());
        // FAIL leaves the test, so only the first bad frame is saved. The listed rectangles tell
        // whether the differing pixel lies inside the damage or was left out of it.
        if (at >= 0) {
            writePng(damaged.host.surface(), "damage-" + std::to_string(frame) + ".png");
            writePng(full.host.surface(), "full-" + std::to_string(frame) + ".png");
            std::string rects;
            for (const Rect& r : damaged.host.lastDamage()) {
                rects += " [" + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + " " +
                         std::to_string(int(r.width)) + "x" + std::to_string(int(r.height)) + "]";
            }
            FAIL() << "frame " << frame << " differs at " << at % 240 << "," << at / 240 << "; drew"
                   << rects;
        }
    }
    // The script changes little at a time: most frames must have drawn only a part.
    EXPECT_GT(partial, 60);
}

TEST(DamageRegions, OneMovingObjectDrawsOnlyAroundIt) {
    HeadlessHost host(400, 300);
    std::vector<std::shared_ptr<Shape>> shapes;
    for (int i = 0; i < 100; ++i) {
        shapes.push_back(disc(0x336699, (i % 10) * 40 + 20, (i / 10) * 30 + 15, 8));
        host.stage().addChild(shapes.back());
    }
    host.step();
    host.step();
    EXPECT_FALSE(host.lastFrameDrew());
    EXPECT_TRUE(host.lastDamage().empty());
    shapes[55]->setX(shapes[55]->x() + 5);
    host.step();
    ASSERT_TRUE(host.lastFrameDrew());
    // Old and new places of a 16-pixel disc, with a pixel of margin.
    ASSERT_EQ(host.lastDamage().size(), 1u);
    // The disc goes from 212..228 to 217..233 across, joined 21 wide and 23 with the margin,
    // within 24. Its height of 16 becomes 18, within 20. The last two checks make the rectangle
    // reach from the old left edge, 225 - 13 = 212, to the new right edge, 225 + 8 = 233.
    Rect r = host.lastDamage()[0];
    EXPECT_LE(r.width, 24);
    EXPECT_LE(r.height, 20);
    EXPECT_LE(r.x, shapes[55]->x() - 13);
    EXPECT_GE(r.right(), shapes[55]->x() + 8);
}

TEST(DamageRegions, RemovedAndHiddenObjectsAreErased) {
    struct Case {
        const char* what;
        std::function<void(Stage&, const std::shared_ptr<Sprite>&)> change;
    };
    const Case cases[] = {
        {"removed", [](Stage& s, auto& g) { s.removeChild(g.get()); }},
        {"hidden", [](Stage&, auto& g) { g->setVisible(false); }},
        {"transparent", [](Stage&, auto& g) { g->setAlpha(0); }},
        {"emptied", [](Stage&, auto& g) { g->removeChildren(); }},
    };
    for (const Case& c : cases) {
        HeadlessHost host(100, 100);
        auto group = Sprite::create();
        group->addChild(disc(0xFF0000, 0, 0, 10));
        group->addChild(disc(0x00FF00, 20, 0, 10));
        group->setPosition(40, 50);
        host.stage().addChild(group);
        host.step();
        c.change(host.stage(), group);
        host.step();
        cairo_surface_t* s = host.surface();
        cairo_surface_flush(s);
        // With the group at (40, 50), columns 40 and 60 of row 50 are the centres of the two
        // discs. The bare stage is opaque white, so any other value is paint left over.
        for (int x : {40, 60}) {
            auto* row = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                         50 * cairo_image_surface_get_stride(s));
            EXPECT_EQ(row[x], 0xFFFFFFFFu) << c.what << " at " << x;
        }
    }
}

std::uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s) +
                                            y * cairo_image_surface_get_stride(s))[x];
}

TEST(DamageRegions, TheDebugOutlinesShowWhatWasDrawnUntilTheNextDrawing) {
    HeadlessHost plain(100, 100), shown(100, 100);
    auto a = disc(0x0000FF, 30, 30, 8), b = disc(0x0000FF, 30, 30, 8);
    plain.stage().addChild(a);
    shown.stage().addChild(b);
    shown.setShowDamage(true);
    plain.step();
    shown.step();
    a->setX(60);
    b->setX(60);
    plain.step();
    shown.step();
    ASSERT_FALSE(plain.lastDamage().empty());
    // Both hosts saw the same move, so plain's rectangle tells where shown has its outline. The
    // point tested is on the left edge at half height, which the disc itself does not colour.
    Rect r = plain.lastDamage()[0];
    int midY = int(r.y + r.height / 2);
    EXPECT_NE(pixelAt(shown.surface(), int(r.x), midY), 0xFFFFFFFFu);
    EXPECT_EQ(pixelAt(plain.surface(), int(r.x), midY), 0xFFFFFFFFu);
    shown.step();
    EXPECT_FALSE(shown.lastFrameDrew());  // a still screen keeps its outlines and draws nothing
    shown.setShowDamage(false);
    shown.step();
    EXPECT_EQ(firstDifference(plain.surface(), shown.surface()), -1);
}

// Every kind of shape, in a container placed and scaled off whole pixels, with a small disc
// crossing it: edge pixels that are only partly covered are where a clipped drawing can differ.
struct OffPixelScene {
    HeadlessHost host{160, 120};
    std::shared_ptr<Shape> mover, other;
    std::shared_ptr<Sprite> holder;

    // Position and scale go to the holder, while alpha goes into the fills and lines and onto the
    // bitmap and the label, so each object is translucent by itself and not the group as a whole.
    OffPixelScene(bool damageRegions, double x, double y, double scale, double alpha) {
        host.setDamageRegions(damageRegions);
        Stage& s = host.stage();
        s.setColor(0x223344);
        holder = Sprite::create();
        holder->setPosition(x, y);
        holder->setScale(scale);
        // Draws into a new shape and places it in the holder's coordinates. On the stage that is
        // the holder's position plus scale times (sx, sy): with x = 0.5 and scale 1.5, sx = 2.3
        // lands at 0.5 + 3.45 = 3.95.
        auto add = [&](const std::function<void(Graphics&)>& draw, double sx, double sy) {
            auto shape = Shape::create();
            draw(shape->graphics());
            shape->setPosition(sx, sy);
            holder->addChild(shape);
        };
        add(
            [&](Graphics& g) {
                g.beginFill(0x335577, alpha);
                g.drawRect(0, 0, 40.5, 30.25);
                g.endFill();
            },
            2.3, 3.6);
        add(
            [&](Graphics& g) {
                g.beginFill(0xFFFFFF, alpha);
                // Slivers thinner than a pixel: even at the largest scale used, 1.5, the first is
                // 0.75 wide and the second 0.6 high, so neither can cover a whole pixel.
                g.drawRect(0, 0, 0.5, 20);
                g.drawRect(3.25, 0, 7.75, 0.4);
                g.endFill();
            },
            46.1, 4.2);
        add(
            [&](Graphics& g) {
                g.beginFill(0xE63946, alpha);
                g.drawRoundRect(0, 0, 30.3, 20.7, 8);
                g.endFill();
            },
            60.4, 3.3);
        add(
            [&](Graphics& g) {
                g.beginFill(0x20FF20, alpha);
                g.drawCircle(0, 0, 9.6);
                g.endFill();
            },
            20.2, 52.7);
        add(
            [&](Graphics& g) {
                g.lineStyle(1.5, 0xFFCC33, alpha, CapsStyle::SQUARE, JointStyle::MITER);
                g.moveTo(0, 0);
                g.lineTo(30.5, 0);
                g.lineTo(30.5, 14.25);
                g.lineStyle(0, 0xFFFFFF, alpha);
                g.moveTo(0, 18);
                g.lineTo(40, 26);
            },
            40.6, 40.1);
        add(
            [&](Graphics& g) {
                g.beginGradientFill(GradientType::LINEAR, {0xFF0000, 0x0000FF},
                                    {alpha, alpha * 0.5}, {0, 255},
                                    Matrix::createGradientBox(25.5, 15.5));
                g.drawRect(0, 0, 25.5, 15.5);
                g.endFill();
            },
            80.7, 30.3);
        auto bmp = Bitmap::create(BitmapData::create(12, 9, true, 0x80FF00FF), true);
        bmp->setPosition(5.5, 70.25);
        bmp->setAlpha(alpha);
        holder->addChild(bmp);
        auto label = TextField::create();
        label->setWidth(60);
        label->setHeight(20);
        label->setText("Score 12");
        label->setPosition(30.3, 66.6);
        label->setAlpha(alpha);
        holder->addChild(label);
        s.addChild(holder);
        // Two apart, so that a frame is drawn again in more than one rectangle.
        mover = disc(0xFF3300, -6, 10, 4);
        s.addChild(mover);
        other = disc(0x33FFFF, 166, 100, 3);
        s.addChild(other);
    }

    // Positions follow from frame alone, unlike in Scene. Both discs start outside the stage, the
    // mover spanning -10 to -2 across, and by frame 44 they are at (156.8, 93.6) and (-5.6, 7.6),
    // having crossed the stage in opposite directions.
    void play(int frame) {
        mover->setPosition(-6 + frame * 3.7, 10 + frame * 1.9);
        other->setPosition(166 - frame * 3.9, 100 - frame * 2.1);
    }
};

struct Placement {
    double x, y, scale, alpha;
};

TEST(DamageRegions, OffPixelShapesDrawnAgainAreThePixelsOfFullRedraws) {
    const Placement placements[] = {
        {0, 0, 1, 1},         {0, 0, 1, 0.5},        {0.5, 0.25, 1, 1},      {0.5, 0.25, 1, 0.5},
        {0.25, 0.75, 1, 0.5}, {0.333, 0.667, 1, 1},  {0.333, 0.667, 1, 0.5}, {0.5, 0.25, 1.5, 0.5},
        {1.1, 0.9, 1.5, 1},   {0.2, 0.6, 0.75, 0.5},
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(::testing::Message()
                     << "at " << p.x << "," << p.y << " scale " << p.scale << " alpha " << p.alpha);
        OffPixelScene damaged(true, p.x, p.y, p.scale, p.alpha),
            full(false, p.x, p.y, p.scale, p.alpha);
        for (int frame = 0; frame < 45; ++frame) {
            damaged.play(frame);
            full.play(frame);
            damaged.host.step();
            full.host.step();
            long at = firstDifference(damaged.host.surface(), full.host.surface());
            if (at >= 0) {
                // ADD_FAILURE does not leave the test, so after the break the remaining placements
                // still run and each reports at most one frame.
                ADD_FAILURE() << "frame " << frame << " differs at " << at % 160 << "," << at / 160;
                break;
            }
        }
    }
}

// During the first five steps only the group's x changes, which must be enough for the renderer to
// have a layer of it. The sixth step is the one measured: one cache hit and none of the 16 discs
// drawn.
TEST(Layers, AStillSubtreeIsCompositedFromItsLayerWhileItMoves) {
    HeadlessHost host(200, 100);
    auto group = Sprite::create();
    for (int i = 0; i < 16; ++i) {
        group->addChild(disc(0x11AA55, (i % 8) * 10, (i / 8) * 10, 4));
    }
    group->setPosition(20, 20);
    host.stage().addChild(group);
    for (int i = 0; i < 5; ++i) {
        group->setX(20 + i * 5);
        host.step();
    }
    host.renderer().resetStats();
    group->setX(50);
    host.step();
    EXPECT_EQ(host.renderer().stats().cacheHits, 1);
    EXPECT_EQ(host.renderer().stats().objects, 0);

    // Drawn from the layer or piece by piece, the picture is the same to a rounding.
    HeadlessHost plain(200, 100);
    plain.renderer().setLayers(false);
    auto copy = Sprite::create();
    for (int i = 0; i < 16; ++i) {
        copy->addChild(disc(0x11AA55, (i % 8) * 10, (i / 8) * 10, 4));
    }
    copy->setPosition(50, 20);
    plain.stage().addChild(copy);
    plain.step();
    cairo_surface_flush(host.surface());
    cairo_surface_flush(plain.surface());
    const auto* a = cairo_image_surface_get_data(host.surface());
    const auto* b = cairo_image_surface_get_data(plain.surface());
    int worst = 0;
    // 100 is the height of both hosts, so this takes in all bytes of the surface, each a colour or
    // alpha channel. Compositing through a layer may round differently, hence the allowance of 2
    // out of 255.
    for (int i = 0; i < cairo_image_surface_get_stride(host.surface()) * 100; ++i) {
        worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    EXPECT_LE(worst, 2);

    // A change inside drops the layer.
    group->getChildAt(3)->setX(100);
    host.renderer().resetStats();
    host.step();
    EXPECT_EQ(host.renderer().stats().cacheHits, 0);
    EXPECT_GT(host.renderer().stats().objects, 0);
}

TEST(Layers, AFilteredPictureIsReusedWhileItOnlyMoves) {
    HeadlessHost host(120, 80);
    auto g = disc(0xFFE066, 30, 40, 10);
    g->setFilters({GlowFilter{0xFF8800, 1, 12, 12, 2, 2}});
    host.stage().addChild(g);
    host.step();
    host.renderer().resetStats();
    g->setX(70);
    host.step();
    EXPECT_EQ(host.renderer().stats().cacheHits, 1);
    EXPECT_EQ(host.renderer().stats().surfaces, 0);
    g->setRotation(30);  // turned: drawn again
    host.renderer().resetStats();
    host.step();
    EXPECT_EQ(host.renderer().stats().cacheHits, 0);

    // Moved by whole pixels, the kept picture is the one a fresh drawing makes.
    HeadlessHost fresh(120, 80);
    auto f = disc(0xFFE066, 70, 40, 10);
    f->setRotation(30);
    f->setFilters({GlowFilter{0xFF8800, 1, 12, 12, 2, 2}});
    fresh.stage().addChild(f);
    fresh.step();
    // The kept picture is now the one made after the turn. It goes 30 pixels away and back, and
    // must then equal a first drawing at 70 with the same rotation and filter.
    g->setX(40);
    host.step();
    g->setX(70);
    host.step();
    EXPECT_EQ(firstDifference(host.surface(), fresh.surface()), -1);
}

}  // namespace
}  // namespace rt
