// The visualisers and particle effects as a player sees them, drawn headless: each picture is
// written for a person to look at, and two are kept as golden images.
#include <cmath>
#include <functional>
#include <string>

#include "platform/display/Shape.h"
#include "platform/render/HeadlessHost.h"
#include "support/GoldenImage.h"
#include "view/game/EqualizerMasters.h"
#include "view/game/EqualizerNC.h"
#include "view/game/EqualizerPlaylists.h"
#include "view/game/EqualizerPsyche.h"
#include "view/game/EqualizerRandom.h"
#include "view/game/EqualizerRock.h"
#include "view/game/KOParticles.h"
#include "view/game/ParticleEffectWorld.h"
#include "view/game/StarsParticles.h"
#include "view/game/TearsParticles.h"

namespace velto::test {
namespace {

// Fixture with an 800 by 480 headless stage whose first child is a painted background. Whatever a
// test adds to the stage lies over it, and shot() renders the result.
class EffectScreensTest : public ParticleEffectWorld {
  protected:
    void SetUp() override {
        ParticleEffectWorld::SetUp();
        // The visualisers draw from one shared random sequence, so a fixed seed is needed for
        // pictures that repeat from run to run.
        EqualizerRandom::seed(42);
        auto bg = rt::Shape::create();
        // The gradient box is turned by a quarter circle, so the colours run from top to bottom
        // rather than left to right.
        bg->graphics().beginGradientFill(rt::GradientType::LINEAR, {0x1b1450, 0x3b2a7a}, {1, 1},
                                         {0, 255},
                                         rt::Matrix::createGradientBox(800, 480, M_PI / 2, 0, 0));
        bg->graphics().drawRect(0, 0, 800, 480);
        bg->graphics().endFill();
        host.stage().addChild(bg);
    }
    // A music-like frame of 128 values at display frame t.
    static std::vector<double> music(int t) {
        std::vector<double> f(128);
        for (std::size_t i = 0; i < f.size(); ++i) {
            const double x = double(i);
            // A slow wave plus a faster ripple moving the other way, both signed. The slow wave's
            // factor falls from 1.2 at index 0 to about 0.41 at index 127, so no value exceeds 9.2
            // in size. It depends on t alone, which keeps the pictures repeatable.
            f[i] = 6 * std::sin(x * 0.11 + t * 0.35) * (1.2 - x / 160) +
                   2 * std::sin(x * 0.7 - t * 0.9);
        }
        return f;
    }
    // Steps the host first, because the PNG is written from the surface as last rendered.
    std::string shot(const std::string& name) {
        host.step();
        const std::string path = "/tmp/velto-fx-" + name + ".png";
        host.writePng(path);
        return path;
    }

    rt::HeadlessHost host{800, 480};
};

TEST_F(EffectScreensTest, EachVisualiserDrawsTheMusic) {
    struct Look {
        const char* name;
        std::function<std::shared_ptr<rt::DisplayObject>()> make;
        bool golden;
    };
    const Look looks[] = {
        {"masters", [] { return EqualizerMasters::create(); }, false},
        {"rock", [] { return EqualizerRock::create(); }, true},
        {"nightclub", [] { return EqualizerNC::create(); }, false},
        {"psyche", [] { return EqualizerPsyche::create(); }, false},
        {"playlists", [] { return EqualizerPlaylists::create(); }, true},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        // Seeded again for each visualiser, so that its picture does not depend on how many random
        // numbers the earlier ones used.
        EqualizerRandom::seed(42);
        auto shown = look.make();
        auto* eq = dynamic_cast<IEqualizer*>(shown.get());
        // Where the game screen's background layer puts its host: the screen's centre.
        auto place = rt::Sprite::create();
        place->setPosition(400, 240);
        place->addChild(shown);
        host.stage().addChild(place);
        eq->init();
        host.step();
        // Read after the step, so that building and placing the visualiser do not count as a
        // change; only the 24 drawn frames can move it.
        const std::uint64_t blank = rt::DisplayObject::changeSerial();
        for (int t = 0; t < 24; ++t) {
            const auto f = music(t);
            eq->draw(&f);
            run(FRAME_MS);
        }
        EXPECT_NE(rt::DisplayObject::changeSerial(), blank);
        // Must come before the golden comparison, since its step renders the surface that is
        // compared.
        shot(look.name);
        if (look.golden) {
            EXPECT_TRUE(matchesGolden(host.surface(), std::string("gEqualizer-") + look.name));
        }
        eq->dispose();
        // Taken off the stage so that it does not show in the next visualiser's picture.
        host.stage().removeChild(place);
    }
}

TEST_F(EffectScreensTest, StarsTearsAndKnockOut) {
    auto stars = StarsParticles::create();
    stars->setPosition(200, 240);
    auto tears = TearsParticles::create();
    tears->setPosition(400, 220);
    auto ko = KOParticles::create();
    ko->setPosition(600, 260);
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (const auto& e : {std::static_pointer_cast<rt::DisplayObject>(stars),
                          std::static_pointer_cast<rt::DisplayObject>(tears),
                          std::static_pointer_cast<rt::DisplayObject>(ko)}) {
        host.stage().addChild(e);
    }
    stars->start();
    tears->start();
    ko->start();
    // The stars are then replaced and run for 250 ms more, so the picture shows them at 250 ms and
    // the tears and knock-out at 1650 ms.
    run(1400);
    stars->destroy();
    stars = StarsParticles::create();
    stars->setPosition(200, 240);
    host.stage().addChild(stars);
    stars->start();
    run(250);
    EXPECT_GT(stars->renderer()->numChildren(), 0);
    EXPECT_GT(tears->renderer()->numChildren(), 0);
    EXPECT_GT(ko->renderer()->numChildren(), 0);
    shot("effects");
    ko->destroy();
    tears->destroy();
    stars->destroy();
}

}  // namespace
}  // namespace velto::test
