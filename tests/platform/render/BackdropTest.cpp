/*
 * Compares the renderer with its backdrop on against the same renderer with it off, pixel by pixel
 * over 200 frames. Two equal scenes are built and given the same script; one may reuse what it
 * drew of the still bottom, the other draws each frame whole and serves as the reference. The
 * object counts of both then show that the backdrop really saved drawing, since equal pixels alone
 * would also come from one that is never used.
 */
#include "platform/render/Backdrop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/render/HeadlessHost.h"
#include "platform/text/TextField.h"

namespace rt {
namespace {

// The circle is drawn around the shape's own origin, so x and y give its centre.
std::shared_ptr<Shape> disc(std::uint32_t rgb, double x, double y, double r, double alpha = 1) {
    auto s = Shape::create();
    s->graphics().beginFill(rgb, alpha);
    s->graphics().drawCircle(0, 0, r);
    s->graphics().endFill();
    s->setPosition(x, y);
    return s;
}

// The outline is centred on the edge of the rectangle, so the box covers slightly more than w by
// h.
std::shared_ptr<Shape> box(std::uint32_t rgb, double x, double y, double w, double h,
                           double alpha = 0.8) {
    auto s = Shape::create();
    s->graphics().lineStyle(1.5, 0x202020);
    s->graphics().beginFill(rgb, alpha);
    s->graphics().drawRoundRect(0, 0, w, h, 7);
    s->graphics().endFill();
    s->setPosition(x, y);
    return s;
}

// A screen whose bottom mostly stays still under pieces that keep moving: half-transparent
// backgrounds in nested containers, a filtered and a masked picture, an added layer of
// its own, a moving piece in the middle of a container and more above it; and a script
// that now and then changes the still bottom itself in every way it can change.
struct Scene {
    // The size returns in the test as the 240 that turns a pixel index into a position. Declared
    // first, the host is destroyed after the display objects held below.
    HeadlessHost host{240, 160};
    std::shared_ptr<Sprite> root, back, middle, top, spare;
    std::shared_ptr<Shape> hill, glow, mover, dancer, maskShape, sun;
    std::shared_ptr<Sprite> masked;
    std::shared_ptr<TextField> label;
    std::shared_ptr<BitmapData> pixels;

    explicit Scene(bool backdrop) {
        host.renderer().setBackdrop(backdrop);
        Stage& s = host.stage();
        s.setColor(0x203040);
        s.addChild(box(0x335577, 2, 2, 236, 156, 0.5));
        root = Sprite::create();
        // Fractions of a pixel here and in the scale below put edges between pixels, where a
        // copied picture could differ slightly from a drawn one.
        root->setPosition(0.5, 0.25);
        root->graphics().beginFill(0x112233, 0.3);
        root->graphics().drawRect(10, 10, 220, 140);
        root->graphics().endFill();
        s.addChild(root);
        back = Sprite::create();
        back->setScale(1.07);
        // Two rows of six: number 7 lands in column 1 of row 1, at 35.3, 60.7. The boxes are wider
        // than the step between them, so their half-transparent sides overlap and the order of
        // drawing shows.
        for (int i = 0; i < 12; ++i) {
            back->addChild(box(0x10A0F0u * std::uint32_t(i % 4 + 1) & 0xFFFFFF, (i % 6) * 35.3,
                               (i / 6) * 60.7, 40, 50));
        }
        hill = disc(0x88CC44, 120, 150, 70, 0.6);
        back->addChild(hill);
        root->addChild(back);
        glow = disc(0xFFE066, 40, 40, 9);
        glow->setFilters({GlowFilter{0xFF8800, 1, 8, 8, 2, 2}});
        root->addChild(glow);
        masked = Sprite::create();
        masked->addChild(box(0xE63946, 0, 0, 50, 40));
        masked->setPosition(170, 90);
        // A sibling of the masked sprite, so its position is in the coordinates of root and it can
        // be moved on its own.
        maskShape = disc(0x000000, 190, 110, 16);
        root->addChild(masked);
        root->addChild(maskShape);
        masked->setMask(maskShape);
        // The moving disc lies between two still boxes, so the still bottom ends inside this
        // container and not at its border.
        middle = Sprite::create();
        middle->setPosition(3.5, 7.75);
        middle->addChild(box(0x77EE99, 60, 20, 50, 30));
        mover = disc(0xFF3300, 90.5, 80.25, 30, 0.7);
        middle->addChild(mover);
        middle->addChild(box(0x9955FF, 120, 60, 40, 40, 0.4));
        root->addChild(middle);
        top = Sprite::create();
        dancer = disc(0x00FFCC, 200, 30, 8);
        // Additive blending takes in the colours underneath, so the pixels are right only if the
        // bottom is already there.
        dancer->setBlendMode(BlendMode::ADD);
        top->addChild(dancer);
        label = TextField::create();
        label->setWidth(90);
        label->setHeight(20);
        label->setText("Round 1");
        label->setPosition(10, 130);
        top->addChild(label);
        pixels = BitmapData::create(16, 16, true, 0x80FF00FF);
        auto bmp = Bitmap::create(pixels, true);
        bmp->setPosition(150.5, 20.5);
        bmp->setRotation(10);
        top->addChild(bmp);
        root->addChild(top);
        // These two are built now but belong to no parent until the script inserts them.
        sun = disc(0xFFFF88, 20, 20, 6);
        spare = Sprite::create();
        spare->addChild(box(0xFFFFFF, 0, 0, 30, 20));
        spare->setPosition(100, 100);
    }

    // Depends on the frame number alone, so two scenes stay equal if both play the same frames.
    // Several steps build on earlier ones, so the frames have to be played once each and in order.
    void play(int frame) {
        Stage& s = host.stage();
        // Something in the middle moves every frame, something above now and then.
        mover->setPosition(90.5 + 20 * std::sin(frame * 0.3), 80.25 + (frame % 7));
        if (frame % 5 == 0) {
            dancer->setY(30 + frame % 11);
        }
        // The fill changes the pixels of a picture already on the stage without moving or
        // replacing the object that shows it.
        if (frame % 9 == 0) {
            label->setText("Round " + std::to_string(frame));
            pixels->fillRect({double(frame % 16), 0, 3, 16}, 0xFF00FFFF);
        }
        // The bottom changes, each way once, with still stretches between.
        switch (frame) {
            case 30:
                back->getChildAt(4)->setX(back->getChildAt(4)->x() + 2.5);
                break;
            case 45:
                hill->setVisible(false);
                break;
            case 60:
                // Index 1 lies just above the grid of boxes, so the insertion falls within the
                // still bottom.
                root->addChildAt(sun, 1);
                break;
            case 75:
                glow->setFilters({GlowFilter{0x0088FF, 1, 6, 6, 3, 2}});
                break;
            case 90:
                maskShape->setX(maskShape->x() - 6);
                break;
            case 105:
                s.setColor(0x402030);
                break;
            case 120:
                root->setAlpha(0.8);  // the whole drawn as one picture now
                break;
            case 135:
                root->setAlpha(1);
                root->setX(root->x() + 3);
                break;
            case 150:
                root->removeChild(middle.get());  // the container the bottom ended in
                root->addChildAt(spare, 2);
                break;
            case 165:
                // By now index 3 is below the glowing disc, so the moving piece comes back deeper
                // than it was and fewer still pieces remain under it.
                root->addChildAt(middle, 3);
                back->setScale(1.1);
                break;
            case 180:
                // Root was the last child and becomes so again: the picture stays the same while
                // the tree has changed.
                s.removeChild(root.get());
                s.addChild(root);
                break;
            default:
                break;
        }
    }
};

// Returns the index of the first differing pixel, row by row, or -1 if there is none: at a width
// of 240, x 5 in row 2 gives 485. The size is taken from the first surface, so the second must be
// at least as large.
long firstDifference(cairo_surface_t* a, cairo_surface_t* b) {
    // Cairo requires a flush before the pixels are read directly, so that pending drawing is in
    // them.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const int h = cairo_image_surface_get_height(a), w = cairo_image_surface_get_width(a);
    const int stride = cairo_image_surface_get_stride(a);
    for (int y = 0; y < h; ++y) {
        // Rows are found by the stride, which may be longer than the 4 bytes per pixel times the
        // width.
        const auto* ra = cairo_image_surface_get_data(a) + std::size_t(y) * stride;
        const auto* rb = cairo_image_surface_get_data(b) + std::size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            if (std::memcmp(ra + x * 4, rb + x * 4, 4) != 0) {
                return long(y) * w + x;
            }
        }
    }
    return -1;
}

TEST(Backdrop, FramesAreThePixelsOfFramesDrawnWithoutIt) {
    // Both ways of drawing are covered, since with damage regions the kept scene may redraw only
    // parts of a frame.
    for (bool damageRegions : {true, false}) {
        SCOPED_TRACE(damageRegions ? "damage regions" : "whole frames");
        // The reference draws every frame whole, from scratch.
        Scene kept(true), plain(false);
        kept.host.setDamageRegions(damageRegions);
        plain.host.setDamageRegions(false);
        int lighter = 0;
        for (int frame = 0; frame < 200; ++frame) {
            kept.play(frame);
            plain.play(frame);
            // Cleared before each step, so the counts compared below are those of this frame
            // alone.
            kept.host.renderer().resetStats();
            plain.host.renderer().resetStats();
            kept.host.step();
            plain.host.step();
            long at = firstDifference(kept.host.surface(), plain.host.surface());
            ASSERT_EQ(at, -1) << "frame " << frame << " differs at " << at % 240 << "," << at / 240;
            // Counts the frames in which the kept scene drew strictly fewer objects; frames in
            // which the bottom has to be drawn anew need not be among them.
            lighter += kept.host.renderer().stats().objects < plain.host.renderer().stats().objects
                           ? 1
                           : 0;
        }
        // Between the changes of the bottom, its pieces are copied, not drawn.
        EXPECT_GT(lighter, 100);
    }
}

}  // namespace
}  // namespace rt
