/*
 * Feeds hand-built SDL events to SdlInput and checks what a Stage's listeners receive and which
 * Action comes back. Small builders fill the SDL_Event values, which go straight to handle()
 * instead of through SDL's queue, so no window is opened and the modifiers are those written into
 * the events. The keyboard tests share a fixture that records key presses and typed text. The
 * pointer tests build their own stage, and those that send positions first set a viewport, which
 * maps window positions to stage coordinates.
 */
#include "platform/render/SdlInput.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/display/KeyboardEvent.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/display/TextEvent.h"
#include "platform/input/Keyboard.h"

namespace rt {
namespace {

// The modifiers travel inside the event, as SDL delivers them, so a test can give each press and
// release its own state. A held key is a further SDL_KEYDOWN with repeat set.
SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event text(const char* t) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copying one byte less than the array holds leaves the last byte zero from the initialisation
    // above, so the text stays terminated even when it is cut.
    std::strncpy(e.text.text, t, sizeof e.text.text - 1);
    return e;
}

SDL_Event button(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// What a KEY_DOWN listener saw, copied out of the event so that it can be compared after handling
// is over.
struct Key {
    std::uint32_t code, ch;
    bool shift, ctrl;
};

// Collects key presses in downs and text in typed through separate listeners, so a test can tell
// which of the two an SDL event produced.
struct SdlInputKeys : ::testing::Test {
    std::shared_ptr<Stage> stage = Stage::create(800, 480);
    SdlInput input;
    std::vector<Key> downs;
    std::string typed;

    SdlInputKeys() {
        input.setViewport(SdlInput::Viewport::fit(800, 480, 800, 480, 800, 480));
        stage->on<KeyboardEvent>(KeyboardEvent::KEY_DOWN, [this](KeyboardEvent& e) {
            downs.push_back({e.keyCode, e.charCode, e.shiftKey, e.ctrlKey});
        });
        stage->on<TextEvent>(TextEvent::TEXT_INPUT, [this](TextEvent& e) { typed += e.text; });
    }
    // Handles the events in order on one SdlInput, so state left by one is there for the next. The
    // returned actions are dropped; tests that need them call handle() themselves.
    void feed(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& e : events) {
            input.handle(e, *stage);
        }
    }
};

// A whole key stroke often arrives in one frame: the modifier's release is already queued
// when the letter is handled, and the letter must still carry the modifier it was typed with.
TEST_F(SdlInputKeys, EachKeyCarriesTheModifiersItWasPressedWith) {
    struct Case {
        const char* name;
        SDL_Keycode modifierKey;
        Uint16 mod;
        SDL_Keycode letter;
        Key expected;
    };
    const Case cases[] = {
        {"shift", SDLK_LSHIFT, KMOD_LSHIFT, SDLK_w, {Keyboard::letter('w'), 'W', true, false}},
        {"ctrl", SDLK_LCTRL, KMOD_LCTRL, SDLK_v, {Keyboard::letter('v'), 'v', false, true}},
        {"caps lock", SDLK_CAPSLOCK, KMOD_CAPS, SDLK_q, {Keyboard::letter('q'), 'Q', false, false}},
        {"shift under caps lock",
         SDLK_LSHIFT,
         KMOD_LSHIFT | KMOD_CAPS,
         SDLK_q,
         {Keyboard::letter('q'), 'q', true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        downs.clear();
        // Releasing Shift or Ctrl clears its bit, but caps lock stays on after its key comes up.
        // For Shift under caps lock, KMOD_LSHIFT | KMOD_CAPS becomes KMOD_CAPS alone.
        Uint16 after = c.mod & KMOD_CAPS;
        feed({key(SDL_KEYDOWN, c.modifierKey, c.mod), key(SDL_KEYDOWN, c.letter, c.mod),
              key(SDL_KEYUP, c.modifierKey, after), key(SDL_KEYUP, c.letter, after)});
        // The modifier's own press is reported too, as downs[0], so the letter is downs[1].
        ASSERT_EQ(downs.size(), 2u);
        const Key& k = downs[1];
        EXPECT_EQ(k.code, c.expected.code);
        EXPECT_EQ(k.ch, c.expected.ch);
        EXPECT_EQ(k.shift, c.expected.shift);
        EXPECT_EQ(k.ctrl, c.expected.ctrl);
    }
}

// The space arrives both as a key with character code ' ' and as a text event, yet is typed once.
// The accented letter comes from the E key's text event as two UTF-8 bytes, which must pass
// through unchanged.
TEST_F(SdlInputKeys, TextComesFromTextEventsOnlyAndBuzzKeysStayKeys) {
    feed({key(SDL_KEYDOWN, SDLK_SPACE, 0), text(" "), key(SDL_KEYUP, SDLK_SPACE, 0),
          key(SDL_KEYDOWN, SDLK_e, 0), text("\xC3\xA9"), key(SDL_KEYUP, SDLK_e, 0)});
    EXPECT_EQ(typed, " \xC3\xA9");
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].code, Keyboard::SPACE);
    EXPECT_EQ(downs[0].ch, std::uint32_t(' '));
}

TEST_F(SdlInputKeys, HeldF11OrAltEnterSwitchesTheScreenOnceAndReachesNoListener) {
    for (auto [k, mods] : {std::pair{SDLK_RETURN, KMOD_LALT}, std::pair{SDLK_F11, KMOD_NONE}}) {
        EXPECT_EQ(input.handle(key(SDL_KEYDOWN, k, mods), *stage),
                  SdlInput::Action::TOGGLE_FULL_SCREEN);
        // The key repeats while it is held. If a repeat toggled as well, the screen would flip
        // back and forth until the key came up.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(input.handle(key(SDL_KEYDOWN, k, mods, true), *stage),
                      SdlInput::Action::NONE);
        }
        EXPECT_EQ(input.handle(key(SDL_KEYUP, k, mods), *stage), SdlInput::Action::NONE);
    }
    EXPECT_TRUE(downs.empty());
}

TEST(SdlInputPointer, WindowPositionsLandOnTheStageThroughScaleLetterboxAndDensity) {
    struct Case {
        const char* name;
        int windowW, windowH, outputW, outputH;
        int x, y;
        double stageX, stageY;
    };
    // The stage is fitted at the smaller of the two ratios and centred. In 1000 x 700 that is 1.25
    // with bars of 50, so (700, 505) gives 700 / 1.25 = 560 and (505 - 50) / 1.25 = 364. In 1024 x
    // 500 the stage is about 833 wide after a bar of 95, so 625 / (833 / 800) is about 600.2.
    // Positions in a bar are not clamped, hence -91.2.
    const Case cases[] = {
        {"design size", 800, 480, 800, 480, 400, 287, 400, 287},
        {"taller window: bars above and below", 1000, 700, 1000, 700, 700, 505, 560, 364},
        {"wider window: bars left and right", 1024, 500, 1024, 500, 95 + 625, 250, 600.2, 240.1},
        {"double density output", 800, 480, 1600, 960, 560, 364, 560, 364},
        {"in the left bar", 1024, 500, 1024, 500, 0, 0, -91.2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stage = Stage::create(800, 480);
        SdlInput input;
        input.setViewport(
            SdlInput::Viewport::fit(c.windowW, c.windowH, c.outputW, c.outputH, 800, 480));
        input.handle(motion(c.x, c.y), *stage);
        EXPECT_NEAR(stage->mouseX(), c.stageX, 0.1);
        EXPECT_NEAR(stage->mouseY(), c.stageY, 0.1);
    }
}

TEST(SdlInputPointer, FittedStageIsCentredWhole) {
    SdlInput::Viewport v = SdlInput::Viewport::fit(1000, 700, 1000, 700, 800, 480);
    // 1000 / 800 = 1.25 is smaller than 700 / 480, so the width is filled and the height is 480 x
    // 1.25 = 600. The 100 left over is split into 50 above and 50 below.
    EXPECT_EQ(v.dest.x, 0);
    EXPECT_EQ(v.dest.y, 50);
    EXPECT_EQ(v.dest.w, 1000);
    EXPECT_EQ(v.dest.h, 600);
    EXPECT_DOUBLE_EQ(v.scale(), 1.25);
    // A window shrunk to nothing keeps a usable scale.
    EXPECT_GT(SdlInput::Viewport::fit(0, 0, 0, 0, 800, 480).scale(), 0);
}

TEST(SdlInputPointer, AClickCarriesTheModifiersOfTheLastKeyEvent) {
    auto stage = Stage::create(800, 480);
    auto area = Sprite::create();
    // The fill covers the whole stage, so the presses at (100, 100) land on this sprite and its
    // listener hears them.
    area->graphics().beginFill(0x336699);
    area->graphics().drawRect(0, 0, 800, 480);
    stage->addChild(area);
    std::vector<bool> shifted;
    area->on<MouseEvent>(MouseEvent::MOUSE_DOWN,
                         [&](MouseEvent& e) { shifted.push_back(e.shiftKey); });
    SdlInput input;
    input.setViewport(SdlInput::Viewport::fit(800, 480, 800, 480, 800, 480));
    // SDL's mouse button events have no modifier field, so Shift has to be remembered from the key
    // events around them. The first click falls between Shift's press and release, the second
    // after the release.
    for (const SDL_Event& e :
         {key(SDL_KEYDOWN, SDLK_LSHIFT, KMOD_LSHIFT), motion(100, 100),
          button(SDL_MOUSEBUTTONDOWN, 100, 100), button(SDL_MOUSEBUTTONUP, 100, 100),
          key(SDL_KEYUP, SDLK_LSHIFT, 0), button(SDL_MOUSEBUTTONDOWN, 100, 100),
          button(SDL_MOUSEBUTTONUP, 100, 100)}) {
        input.handle(e, *stage);
    }
    EXPECT_EQ(shifted, (std::vector<bool>{true, false}));
}

TEST(SdlInputPointer, SidewaysScrollSendsNoWheel) {
    auto stage = Stage::create(800, 480);
    int wheels = 0;
    stage->on<MouseEvent>(MouseEvent::MOUSE_WHEEL, [&](MouseEvent&) { ++wheels; });
    SdlInput input;
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = 2;
    e.wheel.y = 0;
    input.handle(e, *stage);
    EXPECT_EQ(wheels, 0);
    // The sideways amount is still 2 here, so a scroll that is both sideways and vertical sends
    // its one wheel event.
    e.wheel.y = 1;
    input.handle(e, *stage);
    EXPECT_EQ(wheels, 1);
}

}  // namespace
}  // namespace rt
