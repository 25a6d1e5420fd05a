#pragma once

#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/display/Sprite.h"
#include "platform/net/WallTimers.h"
#include "platform/symbols/SymbolLibrary.h"
#include "utils/Device.h"
#include "utils/Updater.h"
#include "view/game/SimpleStarImageClass.h"

namespace velto::test {

// Particle effects on a manual clock: display frames of 1/30 s drive the engine, the
// application timer and the runtime's wall-clock timers, as the frame host does.
class ParticleEffectWorld : public ::testing::Test {
  protected:
    static constexpr double FRAME_MS = 1000.0 / 30;

    void SetUp() override {
        static bool loaded = false;
        if (!loaded) {
            rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
            loaded = true;
        }
        Device::reset();
        Device::type = Device::TYPE_DESKTOP;
        Updater::init({}, false);
        Updater::update();
    }
    void TearDown() override {
        SimpleStarImageClass::reset();
        rt::WallTimers::reset();
        Updater::reset();
        Device::reset();
    }
    void run(double ms) {
        for (double t = 0; t + 1e-6 < ms; t += FRAME_MS) {
            clock.advance(FRAME_MS);
            rt::WallTimers::run();
            Updater::update();
        }
    }

    rt::ScopedManualClock clock{1'000'000};
    std::shared_ptr<rt::Sprite> owner = rt::Sprite::create();
};

}  // namespace velto::test
