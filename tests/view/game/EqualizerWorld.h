#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/display/BitmapData.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/tween/Tweener.h"
#include "utils/Updater.h"

namespace velto::test {

// Visualisers fed known spectrum frames on a manual clock at the nominal frame rate.
class EqualizerWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        static bool loaded = false;
        if (!loaded) {
            rt::SymbolLibrary::shared().loadDirectory(VELTO_DATA_DIR "/symbols");
            loaded = true;
        }
        Updater::init({}, false);
        frame();
    }
    void TearDown() override {
        rt::Tweener::reset();
        Updater::reset();
    }
    // One display frame of 1/30 s.
    void frame() {
        clock.advance(1000.0 / 30);
        Updater::update();
        rt::Tweener::update(clock.now());
    }
    // A frame of `perBand` values per band whose band sums are `sums`.
    static std::vector<double> spectrum(const std::vector<double>& sums, int perBand = 2) {
        std::vector<double> f;
        for (double s : sums) {
            for (int i = 0; i < perBand; ++i) {
                f.push_back(s / perBand);
            }
        }
        return f;
    }
    static std::uint32_t alphaAt(const rt::BitmapData& b, int x, int y) {
        return b.getPixel32(x, y) >> 24;
    }
    static bool transparent(const rt::BitmapData& b) {
        for (int y = 0; y < b.height(); y += 3) {
            for (int x = 0; x < b.width(); x += 3) {
                if (alphaAt(b, x, y) != 0) {
                    return false;
                }
            }
        }
        return true;
    }

    rt::ScopedManualClock clock{1'000'000};
};

}  // namespace velto::test
