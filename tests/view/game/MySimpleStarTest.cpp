/*
 * Compares, byte by byte, stars drawn in one pass by their particle effects with copies of them
 * drawn singly in plain sprites. Two headless hosts of equal size and colour receive the two
 * versions. The copies take over position, rotation, scale and alpha after the effects have run,
 * so both pictures show the same moment.
 */
#include "view/game/MySimpleStar.h"

#include <cstring>

#include "platform/render/HeadlessHost.h"
#include "view/game/KOParticles.h"
#include "view/game/ParticleEffectWorld.h"
#include "view/game/StarsParticles.h"

namespace velto::test {
namespace {

class MySimpleStarTest : public ParticleEffectWorld {};

// Light stars of the knock-out effect and of a mobile burst, drawn by their effects in one pass,
// against the same stars each drawn alone in a plain sprite.
TEST_F(MySimpleStarTest, StarsOfAnEffectLookAsEachStarDrawnAlone) {
    Device::type = Device::TYPE_MOBILE;
    rt::HeadlessHost effects(320, 200), alone(320, 200);
    for (rt::HeadlessHost* host : {&effects, &alone}) {
        host->stage().setColor(0x241a5c);
    }
    auto ko = KOParticles::create();
    ko->setPosition(200, 90);
    auto stars = StarsParticles::create();
    stars->setPosition(110, 110);
    effects.stage().addChild(ko);
    effects.stage().addChild(stars);
    ko->start();
    // The knock-out stars get 900 ms to gather before the burst starts; the burst is then caught
    // 150 ms in.
    run(900);
    stars->start();
    run(150);
    effects.step();

    std::size_t shown = 0;
    for (const rt::DisplayObject* effect : {static_cast<rt::DisplayObject*>(ko.get()),
                                            static_cast<rt::DisplayObject*>(stars.get())}) {
        // Stands where the effect stands, because star coordinates are relative to it.
        auto place = rt::Sprite::create();
        place->setPosition(effect->x(), effect->y());
        const auto& renderer = dynamic_cast<const Particles&>(*effect).renderer();
        for (const auto& star : renderer->children()) {
            auto twin = MySimpleStar::create();
            twin->setPosition(star->x(), star->y());
            twin->setRotation(star->rotation());
            twin->setScale(star->scaleX());
            twin->setAlpha(star->alpha());
            place->addChild(twin);
            ++shown;
        }
        alone.stage().addChild(place);
    }
    alone.step();
    // Guards against two empty pictures passing as equal.
    EXPECT_GT(shown, 15u);
    // Bytes per row, padding included, times the 200 rows.
    const std::size_t bytes = std::size_t(cairo_image_surface_get_stride(alone.surface())) * 200;
    EXPECT_EQ(std::memcmp(cairo_image_surface_get_data(effects.surface()),
                          cairo_image_surface_get_data(alone.surface()), bytes),
              0);
    ko->destroy();
    stars->destroy();
}

}  // namespace
}  // namespace velto::test
