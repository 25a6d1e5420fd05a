/*
 * Gives each scroll test a fresh 800 by 480 stage holding one nested container, with time that
 * moves only when a test asks for it. Setup and teardown both reset the shared updater, tweener
 * and tools, so no callback or tween passes from one test to the next. Setup ends with one frame,
 * so tests start on a world that has already been updated once.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Clock.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/tween/Tweener.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto::test {

// A stage with one scrolled container, on a manual clock whose frames take the nominal time.
class ScrollWorld : public ::testing::Test {
  protected:
    static constexpr double FRAME_MS = 1000.0 / 30;

    void SetUp() override {
        Updater::reset();
        Updater::init({}, false);
        rt::Tweener::reset();
        Tools::reset();
        stage = rt::Stage::create(800, 480);
        holder = rt::Sprite::create();
        stage->addChild(holder);
        content = rt::Sprite::create();
        holder->addChild(content);
        frame();
    }
    void TearDown() override {
        rt::Tweener::reset();
        Tools::reset();
        Updater::reset();
    }
    // Content of that size, from its origin.
    void fill(double w, double h) {
        content->graphics().clear();
        content->graphics().beginFill(0x808080);
        content->graphics().drawRect(0, 0, w, h);
        content->graphics().endFill();
    }
    // The clock moves first, so the updater's callbacks and then the tweens both see the new time.
    void frame(double ms = FRAME_MS) {
        clock.advance(ms);
        Updater::update();
        rt::Tweener::update(clock.now());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            frame();
        }
    }

    rt::ScopedManualClock clock{1'700'000'000'000.0};
    std::shared_ptr<rt::Stage> stage;
    std::shared_ptr<rt::Sprite> holder;
    std::shared_ptr<rt::Sprite> content;
};

}  // namespace velto::test
