/*
 * Turns SDL events, one at a time, into calls on the stage, and returns an Action for what the
 * host must do itself. Mouse positions go from window units to output pixels to stage units
 * through the stored viewport, so the host has to set a new one when the window or stage changes
 * size. The modifiers are passed to the stage before the pointer, wheel or key call they belong
 * to.
 */
#include "platform/render/SdlInput.h"

#include <algorithm>
#include <cmath>

#include "platform/display/Stage.h"
#include "platform/render/SdlKeyMap.h"

namespace rt {

// The smaller of the two ratios wins, so the whole stage shows. An 800x600 window with 1600x1200
// output and a 400x400 stage scales by min(4, 3) = 3: dest is 1200x1200 at (200, 0). Sizes below 1
// count as 1, which keeps the divisions here and in toStage off zero.
SdlInput::Viewport SdlInput::Viewport::fit(int windowWidth, int windowHeight, int outputWidth,
                                           int outputHeight, double stageWidth,
                                           double stageHeight) {
    Viewport v;
    v.windowWidth = std::max(1, windowWidth);
    v.windowHeight = std::max(1, windowHeight);
    v.outputWidth = std::max(1, outputWidth);
    v.outputHeight = std::max(1, outputHeight);
    v.stageWidth = std::max(1.0, stageWidth);
    double sh = std::max(1.0, stageHeight);
    double scale = std::min(v.outputWidth / v.stageWidth, v.outputHeight / sh);
    int dw = int(std::lround(v.stageWidth * scale)), dh = int(std::lround(sh * scale));
    v.dest = {(v.outputWidth - dw) / 2, (v.outputHeight - dh) / 2, dw, dh};
    return v;
}

// Taken from the rounded width, so that it matches the rectangle shown; 1 while that is empty,
// since toStage divides by it.
double SdlInput::Viewport::scale() const {
    return dest.w > 0 ? dest.w / stageWidth : 1;
}

// With the viewport above, window (400, 300) is pixel (800, 600) and stage (200, 200). Points over
// the bars are not clamped: they come out negative or past the stage's size.
Point SdlInput::toStage(double windowX, double windowY) const {
    const Viewport& v = viewport_;
    // Window units differ from output pixels on high-density screens.
    double px = windowX * v.outputWidth / std::max(1, v.windowWidth);
    double py = windowY * v.outputHeight / std::max(1, v.windowHeight);
    double s = v.scale();
    return {(px - v.dest.x) / s, (py - v.dest.y) / s};
}

void SdlInput::applyModifiers(Stage& stage) const {
    stage.setModifiers(
        {(mods_ & KMOD_SHIFT) != 0, (mods_ & KMOD_CTRL) != 0, (mods_ & KMOD_ALT) != 0});
}

SdlInput::Action SdlInput::handle(const SDL_Event& e, Stage& s) {
    switch (e.type) {
        case SDL_QUIT:
            return Action::QUIT;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                return Action::RESIZED;
            }
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
                s.pointerLeave();
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                // Modifiers may have changed while another window had the keyboard.
                mods_ = Uint16(SDL_GetModState());
            }
            return Action::NONE;
        case SDL_MOUSEMOTION: {
            applyModifiers(s);
            Point p = toStage(e.motion.x, e.motion.y);
            s.pointerMove(p.x, p.y);
            return Action::NONE;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.button != SDL_BUTTON_LEFT) {
                return Action::NONE;
            }
            applyModifiers(s);
            Point p = toStage(e.button.x, e.button.y);
            e.type == SDL_MOUSEBUTTONDOWN ? s.pointerDown(p.x, p.y) : s.pointerUp(p.x, p.y);
            return Action::NONE;
        }
        case SDL_MOUSEWHEEL: {
            int steps = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            // A sideways scroll moves nothing here.
            if (steps != 0) {
                applyModifiers(s);
                s.wheel(s.mouseX(), s.mouseY(), steps * 3);
            }
            return Action::NONE;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            mods_ = e.key.keysym.mod;
            applyModifiers(s);
            SDL_Keycode k = e.key.keysym.sym;
            // Tested before the key map, which has codes for both F11 and Enter.
            if (k == SDLK_F11 || (k == SDLK_RETURN && (mods_ & KMOD_ALT))) {
                // F11 or Alt+Enter, as desktop games take them; held, they switch once.
                return e.type == SDL_KEYDOWN && !e.key.repeat ? Action::TOGGLE_FULL_SCREEN
                                                              : Action::NONE;
            }
            std::uint32_t code = runtimeKeyCode(k, deviceKeys_);
            if (!code) {
                return Action::NONE;
            }
            // Shift and caps lock cancel out: both together give lower case.
            bool upper = ((mods_ & KMOD_SHIFT) != 0) != ((mods_ & KMOD_CAPS) != 0);
            std::uint32_t ch = runtimeCharCode(k, upper);
            e.type == SDL_KEYDOWN ? s.keyDown(code, ch) : s.keyUp(code, ch);
            return Action::NONE;
        }
        case SDL_TEXTINPUT:
            s.textInput(e.text.text);
            return Action::NONE;
        default:
            return Action::NONE;
    }
}

}  // namespace rt
