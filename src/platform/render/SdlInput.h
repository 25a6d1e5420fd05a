#pragma once

#include <SDL.h>

#include "platform/display/Geometry.h"

namespace rt {

class Stage;

// The window's SDL events turned into stage input: pointer positions through the window's
// pixel density and letterbox, keys as the runtime's codes with the modifiers of each event.
class SdlInput {
  public:
    // What the host itself must do after an event.
    enum class Action { NONE, QUIT, RESIZED, TOGGLE_FULL_SCREEN };

    // Where the stage shows: the window in window units and in output pixels, and the stage's
    // rectangle in output pixels with the stage units it spans.
    struct Viewport {
        int windowWidth = 1, windowHeight = 1;
        int outputWidth = 1, outputHeight = 1;
        SDL_Rect dest{0, 0, 0, 0};
        double stageWidth = 1;

        // The stage of stageWidth x stageHeight fitted whole and centred into the output.
        static Viewport fit(int windowWidth, int windowHeight, int outputWidth, int outputHeight,
                            double stageWidth, double stageHeight);
        // Output pixels per stage unit.
        double scale() const;
    };

    void setViewport(const Viewport& v) { viewport_ = v; }
    const Viewport& viewport() const { return viewport_; }
    // Escape and F10 as the phone's back and menu keys.
    void setDeviceKeys(bool on) { deviceKeys_ = on; }

    Action handle(const SDL_Event& e, Stage& stage);
    Point toStage(double windowX, double windowY) const;

  private:
    void applyModifiers(Stage& stage) const;

    Viewport viewport_;
    // The modifiers as of the last event handled: SDL's own state is already that of the last
    // event queued, which is later than the event at hand when several arrive in one frame.
    Uint16 mods_ = KMOD_NONE;
    bool deviceKeys_ = true;
};

}  // namespace rt
