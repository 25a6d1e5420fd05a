// The particle renderer draws its images in one pass: these tests hold that pass to what each
// image draws alone, on every kind of target the renderer gives it, frame after frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/Shape.h"
#include "platform/particles/Age.h"
#include "platform/particles/AngularVelocityInitializer.h"
#include "platform/particles/BurstCounter.h"
#include "platform/particles/DiscZone.h"
#include "platform/particles/DisplayObjectRenderer.h"
#include "platform/particles/Fade.h"
#include "platform/particles/ImageInitializer.h"
#include "platform/particles/LifetimeInitializer.h"
#include "platform/particles/Move.h"
#include "platform/particles/PositionInitializer.h"
#include "platform/particles/Rotate.h"
#include "platform/particles/ScaleInitializer.h"
#include "platform/particles/TimePeriodCounter.h"
#include "platform/particles/VelocityInitializer.h"
#include "platform/render/CairoCanvas.h"
#include "platform/render/HeadlessHost.h"
#include "platform/render/Renderer.h"
#include "platform/render/SpriteCache.h"

namespace {

constexpr double FRAME = 1.0 / 30;

// A ring with a soft edge, centred on its origin: one bitmap for every instance.
const rt::BitmapDataPtr& ringBitmap() {
    // Built on first use and then shared, so all pictures draw from the same bitmap object.
    static const rt::BitmapDataPtr data = [] {
        std::vector<std::uint32_t> argb(16 * 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const double r = std::hypot(x - 7.5, y - 7.5);
                // Opacity peaks 5 pixels from the centre and reaches zero 3 pixels to either side:
                // a radius of 6.5 gives 0.5, while 2 and 8 give 0.
                const double a = std::clamp(1 - std::abs(r - 5) / 3, 0.0, 1.0);
                // Red rises with x from 0 to 240, so the ring looks different when turned and a
                // wrong angle changes pixels.
                argb[std::size_t(y * 16 + x)] =
                    std::uint32_t(a * 255) << 24 | std::uint32_t(x * 16) << 16 | 0xC040;
            }
        }
        return rt::BitmapData::fromPixels(16, 16, argb.data());
    }();
    return data;
}

// A bitmap image drawn alone as a light particle star is: from the same turned copies.
class RingPicture : public rt::Bitmap {
  public:
    static std::shared_ptr<RingPicture> create() {
        auto p = std::shared_ptr<RingPicture>(new RingPicture());
        p->setBitmapData(ringBitmap());
        p->setSmoothing(true);
        return p;
    }
    // Puts the origin in the middle of the 16 by 16 bitmap. The offset given to the sprite cache
    // and the shift in the plain path must agree with it.
    rt::Rect contentBounds() const override { return {-8, -8, 16, 16}; }
    void drawContent(rt::Canvas& canvas, const rt::RenderContext& ctx) const override {
        cairo_t* cr = rt::CairoCanvas::contextOf(canvas);
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        // A matrix that only turns and scales evenly has xx equal to yy and xy opposite to yx.
        // Stretching or mirroring breaks this, and one angle with one scale could then no longer
        // describe the picture.
        const bool uniform = std::abs(m.xx - m.yy) < 1e-6 && std::abs(m.xy + m.yx) < 1e-6;
        // Angle and scale are read back from the matrix's first column: a turn of 30 degrees at
        // scale 1.5 has xx = 1.299 and yx = 0.75, which give 30 degrees and 1.5 again. This
        // includes the turns and scales of all parents.
        const rt::SpriteCache::Sprite* s =
            uniform ? rt::SpriteCache::get(bitmapData(), {-8, -8}, std::atan2(m.yx, m.xx),
                                           std::hypot(m.xx, m.yx), true)
                    : nullptr;
        // Reached for uneven matrices and also when the cache returns no sprite; the bitmap is
        // then drawn through the current matrix.
        if (!s) {
            cairo_translate(cr, -8, -8);
            Bitmap::drawContent(canvas, ctx);
            return;
        }
        cairo_save(cr);
        // The sprite is already turned and scaled, so the matrix must not be applied a second
        // time.
        cairo_identity_matrix(cr);
        // Centres the sprite on the image's origin and rounds to whole pixels, so that its pixels
        // are copied without resampling. With x0 = 100.3 and a side of 21, the left edge 89.8
        // becomes 90.
        cairo_set_source_surface(cr, s->surface(), std::round(m.x0 - s->side() / 2.0),
                                 std::round(m.y0 - s->side() / 2.0));
        cairo_paint_with_alpha(cr, ctx.alpha);
        cairo_restore(cr);
    }

  private:
    RingPicture() = default;
};

rt::DisplayObjectPtr square() {
    auto s = rt::Shape::create();
    s->graphics().beginFill(0x30E0A0, 0.8);
    s->graphics().drawRect(-5, -5, 10, 10);
    s->graphics().endFill();
    return s;
}

// The same kind of image, placed the same.
rt::DisplayObjectPtr twinOf(const rt::DisplayObject& o) {
    // Anything that is not a ring is taken for a square, which holds because Burst makes only
    // these two kinds.
    rt::DisplayObjectPtr t =
        dynamic_cast<const RingPicture*>(&o) ? RingPicture::create() : square();
    t->setPosition(o.x(), o.y());
    t->setRotation(o.rotation());
    t->setScaleX(o.scaleX());
    t->setScaleY(o.scaleY());
    t->setAlpha(o.alpha());
    return t;
}

void addBackground(rt::Stage& stage) {
    stage.setColor(0x101830);
    auto bg = rt::Shape::create();
    bg->graphics().beginFill(0x4060A0);
    bg->graphics().drawRect(20, 20, 120, 90);
    bg->graphics().endFill();
    // The half-clear circle overlaps the rectangle, so images are blended over several different
    // colours and an error in alpha shows up.
    bg->graphics().beginFill(0xFFFFFF, 0.4);
    bg->graphics().drawCircle(150, 100, 50);
    bg->graphics().endFill();
    stage.addChild(bg);
}

bool samePixels(cairo_surface_t* a, cairo_surface_t* b) {
    // Cairo may hold back drawing, so both surfaces are flushed before their memory is read.
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    const std::size_t bytes = std::size_t(cairo_image_surface_get_stride(a)) *
                              std::size_t(cairo_image_surface_get_height(a));
    // The strides are compared first, so memcmp runs only on rows of equal length. The byte count
    // comes from the first surface, so both must have the same height.
    return cairo_image_surface_get_stride(a) == cairo_image_surface_get_stride(b) &&
           std::memcmp(cairo_image_surface_get_data(a), cairo_image_surface_get_data(b), bytes) ==
               0;
}

// The sizes and lifetimes of a burst's images.
struct Look {
    double minScale = 0.5, maxScale = 1.6;
    // Even the shortest default life lasts 30 frames.
    double minLife = 1, maxLife = 1.6;
};

// An emitter of turning, fading rings (and, when asked, squares among them).
struct Burst {
    rt::Emitter emitter;
    int made = 0;

    Burst(int n, bool mixed, Look look = {}, std::unique_ptr<rt::Counter> counter = nullptr) {
        // When a counter is passed in, it replaces the burst and n has no effect.
        emitter.setCounter(counter ? std::move(counter) : std::make_unique<rt::BurstCounter>(n));
        // The callback keeps a pointer to this Burst, so the object must stay where it was built.
        emitter.addInitializer(std::make_shared<rt::ImageInitializer>([this, mixed] {
            // The count advances only in mixed bursts: images 3, 6, 9 and so on are squares, 20
            // among 60.
            return mixed && ++made % 3 == 0 ? square()
                                            : rt::DisplayObjectPtr(RingPicture::create());
        }));
        emitter.addInitializer(std::make_shared<rt::PositionInitializer>(
            std::make_shared<rt::DiscZone>(rt::Point{0, 0}, 40)));
        // The inner radius of 20 is a least speed, so no particle stands still.
        emitter.addInitializer(std::make_shared<rt::VelocityInitializer>(
            std::make_shared<rt::DiscZone>(rt::Point{0, 0}, 90, 20)));
        emitter.addInitializer(
            std::make_shared<rt::ScaleInitializer>(look.minScale, look.maxScale));
        emitter.addInitializer(std::make_shared<rt::AngularVelocityInitializer>(-4, 4));
        emitter.addInitializer(
            std::make_shared<rt::LifetimeInitializer>(look.minLife, look.maxLife));
        emitter.addAction(std::make_shared<rt::Move>());
        emitter.addAction(std::make_shared<rt::Rotate>());
        emitter.addAction(std::make_shared<rt::Age>());
        emitter.addAction(std::make_shared<rt::Fade>());
    }
};

class ParticleBatchTest : public ::testing::Test {
  protected:
    // The cache is static, so pictures left by another test would otherwise affect this one.
    void SetUp() override { rt::SpriteCache::clear(); }
    void TearDown() override { rt::SpriteCache::clear(); }
};

TEST_F(ParticleBatchTest, DrawsWhatEachImageDrawsAlone) {
    struct Holder {
        const char* what;
        std::function<void(rt::Sprite&)> setUp;
        bool mixed;
    };
    const Holder holders[] = {
        {"placed", [](rt::Sprite&) {}, false},
        {"faded as a group", [](rt::Sprite& h) { h.setAlpha(0.6); }, false},
        {"turned and grown",
         [](rt::Sprite& h) {
             h.setRotation(30);
             h.setScale(1.5);
         },
         false},
        {"stretched one way",
         [](rt::Sprite& h) {
             // Unequal scales fail the evenness test in RingPicture at every angle, so this case
             // compares against the plain bitmap path.
             h.setScaleX(2);
             h.setScaleY(0.8);
         },
         false},
        {"other images among the bitmaps", [](rt::Sprite&) {}, true},
    };
    for (const Holder& holder : holders) {
        SCOPED_TRACE(holder.what);
        Burst burst(60, holder.mixed);
        rt::HeadlessHost batched(240, 180), alone(240, 180);
        addBackground(batched.stage());
        addBackground(alone.stage());
        auto h1 = rt::Sprite::create(), h2 = rt::Sprite::create();
        for (const auto& h : {h1, h2}) {
            h->setPosition(110, 85);
            holder.setUp(*h);
        }
        batched.stage().addChild(h1);
        alone.stage().addChild(h2);
        auto renderer = rt::DisplayObjectRenderer::create();
        h1->addChild(renderer);
        renderer->addEmitter(burst.emitter);
        burst.emitter.start();
        // One host draws twelve successive frames while the other draws only the final state, so
        // anything left over from an earlier frame makes them differ. The 0.4 s that pass are too
        // short for any particle to die.
        for (int i = 0; i < 12; ++i) {
            burst.emitter.update(FRAME);
            batched.step();
        }
        auto plain = rt::Sprite::create();
        // Twins are copied after the last update and in child order, because overlapping images
        // blend differently in another order.
        for (const auto& image : renderer->children()) {
            plain->addChild(twinOf(*image));
        }
        h2->addChild(plain);
        alone.step();
        // Keeps the comparison from passing on an almost empty picture.
        EXPECT_GT(renderer->numChildren(), 40);
        EXPECT_TRUE(samePixels(batched.surface(), alone.surface()));
        renderer->removeEmitter(burst.emitter);
    }
}

TEST_F(ParticleBatchTest, FramesDrawnWhereTheyChangedMatchAWholeDrawing) {
    // The effect keeps to a corner, so that frames draw only where it was and is; every third
    // frame it stays still while a small shape crosses it, so that only part of it is drawn.
    Burst burst(50, true);
    rt::HeadlessHost host(400, 300);
    addBackground(host.stage());
    auto renderer = rt::DisplayObjectRenderer::create();
    renderer->setPosition(90, 80);
    host.stage().addChild(renderer);
    auto crossing = rt::Shape::create();
    crossing->graphics().beginFill(0xFF8000);
    crossing->graphics().drawRect(0, 0, 6, 6);
    crossing->graphics().endFill();
    host.stage().addChild(crossing);
    renderer->addEmitter(burst.emitter);
    // Draws the scene once before the effect starts, so the burst arrives on a finished frame.
    host.step();
    burst.emitter.start();
    cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
    int partial = 0;
    // Two frames in three advance the effect, so 90 frames hold 60 updates, or 2 s. The longest
    // life is 1.6 s, and the loop therefore ends by running out of particles.
    for (int i = 0; i < 90 && !burst.emitter.particles().empty(); ++i) {
        if (i % 3 == 2) {
            // The path runs through the effect: at i = 26 the shape is at (92, 76), close to the
            // effect's centre at (90, 80), with all particles still alive.
            crossing->setPosition(40 + 2 * i, 50 + i);
        } else {
            burst.emitter.update(FRAME);
        }
        host.step();
        double damaged = 0;
        for (const rt::Rect& r : host.lastDamage()) {
            damaged += r.width * r.height;
        }
        // Counts frames that drew something but less than the full 120000 pixels.
        partial += damaged > 0 && damaged < 400 * 300;
        // A new renderer has no earlier frame to build on, so it draws the whole stage as the
        // reference.
        rt::Renderer fresh;
        fresh.renderStage(host.stage(), whole);
        ASSERT_TRUE(samePixels(host.surface(), whole)) << "frame " << i;
    }
    // The last particles died: their pixels are gone too.
    burst.emitter.update(FRAME);
    host.step();
    rt::Renderer fresh;
    fresh.renderStage(host.stage(), whole);
    EXPECT_TRUE(samePixels(host.surface(), whole));
    // If each frame were redrawn whole, the pixel checks would pass without testing partial
    // drawing at all.
    EXPECT_GT(partial, 10);
    cairo_surface_destroy(whole);
    renderer->removeEmitter(burst.emitter);
}

TEST_F(ParticleBatchTest, ASteadyStreamMakesNoMoreParticlesNorPictures) {
    // One size, so that every turn of it is met in the first seconds, and one lifetime, so
    // that as many live at any time.
    Burst burst(0, false, {1, 1, 1.5, 1.5}, std::make_unique<rt::TimePeriodCounter>(100000, 3600));
    rt::HeadlessHost host(240, 180);
    auto renderer = rt::DisplayObjectRenderer::create();
    renderer->setPosition(120, 90);
    host.stage().addChild(renderer);
    renderer->addEmitter(burst.emitter);
    burst.emitter.start();
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            burst.emitter.update(FRAME);
            host.step();
        }
    };
    // Eight seconds, more than five lifetimes, so births and deaths have long been in balance.
    run(240);
    const std::size_t particles = burst.emitter.pool().made();
    const std::size_t pictures = rt::SpriteCache::pixels();
    // 100000 in 3600 s is about 28 a second; living 1.5 s each, some 41 are alive at once.
    EXPECT_GT(burst.emitter.particles().size(), 30u);
    // Ten more seconds bring nearly 280 births, which must all be served from the pool.
    run(300);
    EXPECT_EQ(burst.emitter.pool().made(), particles);
    EXPECT_EQ(rt::SpriteCache::pixels(), pictures);
    renderer->removeEmitter(burst.emitter);
}

}  // namespace
