/*
 * Shows a stage in an SDL window: the drawn cairo surface is copied to a streaming texture and
 * shown, and SDL events go through input_ to the stage. open() must succeed before there is
 * anything to show, and a non-null window_ is the mark of an open host that the other methods
 * test. layout() ties window, stage and input together, so it runs after opening, resizing and
 * full screen changes; the viewport it computes both places the picture and is handed to input_.
 * run() repeats frames until quit_ is set or the window is gone, and close() undoes what open()
 * set up.
 */
#include "platform/render/SdlHost.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Diagnostics.h"
#include "platform/input/Clipboard.h"

namespace rt {

SdlHost::SdlHost(std::shared_ptr<Stage> stage, std::string title)
    : FrameHost(std::move(stage)), title_(std::move(title)) {}

SdlHost::~SdlHost() {
    close();
}

// On failure it logs SDL's error, releases what it had already made and returns false. Each
// successful SDL_InitSubSystem needs its own SDL_QuitSubSystem, as SDL counts them.
bool SdlHost::open(int width, int height, bool hidden) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Diagnostics::error(std::string("[SdlHost::open] ") + SDL_GetError());
        return false;
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width, height, flags);
    if (!window_) {
        Diagnostics::error(std::string("[SdlHost::open] ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // Takes the first driver SDL can offer, then asks for the software one explicitly.
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!sdlRenderer_) {
        sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdlRenderer_) {
        Diagnostics::error(std::string("[SdlHost::open] ") + SDL_GetError());
        // With window_ already set, close() can clean up a half-open host, since it tests the
        // renderer, texture and cursors one by one.
        close();
        return false;
    }
    SDL_StartTextInput();
    // SDL's text is copied before SDL_free releases it, and null becomes an empty string.
    Clipboard::setBackend(
        [] {
            char* t = SDL_GetClipboardText();
            std::string s = t ? t : "";
            SDL_free(t);
            return s;
        },
        [](const std::string& s) { SDL_SetClipboardText(s.c_str()); });
    cursors_[0] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    cursors_[1] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    cursors_[2] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    // The callback captures this, so close() has to remove it from the stage. Its result tells the
    // stage whether the switch was made.
    stage().setDisplayStateSwitch([this](StageDisplayState state) {
        return setFullScreen(state == StageDisplayState::FULL_SCREEN_INTERACTIVE);
    });
    quit_ = false;
    layout();
    return true;
}

// Does nothing without a window, so a second call, or the destructor after an explicit close, is
// harmless. The texture goes before its renderer and the renderer before its window, because SDL
// destroys a renderer's textures along with it.
void SdlHost::close() {
    if (!window_) {
        return;
    }
    fullScreen_ = false;
    Clipboard::setBackend(nullptr, nullptr);
    stage().setDisplayStateSwitch(nullptr);
    SDL_StopTextInput();
    for (auto*& c : cursors_) {
        if (c) {
            SDL_FreeCursor(c);
            c = nullptr;
        }
    }
    if (texture_) {
        SDL_DestroyTexture(texture_);
        texture_ = nullptr;
    }
    if (sdlRenderer_) {
        SDL_DestroyRenderer(sdlRenderer_);
        sdlRenderer_ = nullptr;
    }
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Returns true when the window is in the wanted state, also when it already was; the stage is told
// only of a real change.
bool SdlHost::setFullScreen(bool on) {
    if (!window_) {
        return false;
    }
    if (on == fullScreen_) {
        return true;
    }
    if (on) {
        SDL_Rect screen;
        // SDL gives a negative index when it can't tell the display, and then display 0 is used.
        // Failing here leaves the window untouched.
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) != 0) {
            Diagnostics::warning(std::string("[SdlHost::setFullScreen] ") + SDL_GetError());
            return false;
        }
        // The window's place and size are saved before anything changes them, for the way back.
        SDL_GetWindowPosition(window_, &windowX_, &windowY_);
        SDL_GetWindowSize(window_, &windowW_, &windowH_);
        // The borderless window is sized to the display first, so a refusal of SDL's own full
        // screen below is only a warning.
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        // A window manager, when there is one, makes it its own full screen too.
        if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            Diagnostics::warning(std::string("[SdlHost::setFullScreen] ") + SDL_GetError());
        }
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowW_, windowH_);
        SDL_SetWindowPosition(window_, windowX_, windowY_);
    }
    // Set before layout(), which reads it to decide whether the stage may be resized.
    fullScreen_ = on;
    layout();
    stage().displayStateChanged(on ? StageDisplayState::FULL_SCREEN_INTERACTIVE
                                   : StageDisplayState::NORMAL);
    return true;
}

void SdlHost::layout() {
    int w = 0, h = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    SDL_GetWindowSize(window_, &ww, &wh);
    // With no output area the previous viewport and scale are kept.
    if (w <= 0 || h <= 0) {
        return;
    }
    Stage& s = stage();
    // In full screen the stage keeps the window's size and is scaled up: a stage grown to the
    // screen would lay the client out for a size a player never chose.
    if (s.scaleMode() == StageScaleMode::NO_SCALE && !fullScreen_) {
        s.setSize(w, h);
    }
    // Taken after any setSize() above, so the fit uses the stage's current size.
    SdlInput::Viewport v = SdlInput::Viewport::fit(ww, wh, w, h, s.stageWidth(), s.stageHeight());
    input_.setViewport(v);
    setRenderScale(v.scale());
}

// Empties SDL's queue in one call. The full screen toggle goes to the stage, which holds the
// switch set in open(), rather than straight to setFullScreen().
void SdlHost::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (input_.handle(e, stage())) {
            case SdlInput::Action::QUIT:
                quit_ = true;
                break;
            case SdlInput::Action::RESIZED:
                layout();
                break;
            case SdlInput::Action::TOGGLE_FULL_SCREEN:
                stage().setDisplayState(fullScreen_ ? StageDisplayState::NORMAL
                                                    : StageDisplayState::FULL_SCREEN_INTERACTIVE);
                break;
            case SdlInput::Action::NONE:
                break;
        }
    }
}

void SdlHost::present() {
    cairo_surface_t* surf = surface();
    if (!window_ || !surf) {
        return;
    }
    int w = cairo_image_surface_get_width(surf), h = cairo_image_surface_get_height(surf);
    bool fresh = false;
    // The texture must match the surface's size. A new one has no defined content, so it gets the
    // whole surface; an existing one still holds the earlier picture and needs just the damage.
    if (!texture_ || texW_ != w || texH_ != h) {
        if (texture_) {
            SDL_DestroyTexture(texture_);
        }
        texture_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, w, h);
        texW_ = w;
        texH_ = h;
        fresh = true;
    }
    if (texture_ && fresh) {
        SDL_UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(surf),
                          cairo_image_surface_get_stride(surf));
    } else if (texture_ && lastFrameDrew()) {
        // Only what the frame drew again goes to the texture.
        const unsigned char* data = cairo_image_surface_get_data(surf);
        int stride = cairo_image_surface_get_stride(surf);
        for (const Rect& r : lastDamage()) {
            SDL_Rect box{int(r.x), int(r.y), int(r.width), int(r.height)};
            SDL_Rect all{0, 0, w, h};
            // Clips the box in place to the surface, so the upload never reads outside its pixels;
            // an empty result is skipped.
            if (!SDL_IntersectRect(&box, &all, &box)) {
                continue;
            }
            // The start is y rows plus x pixels of 4 bytes: with a stride of 3200, a box at (10,
            // 2) begins at 2 * 3200 + 10 * 4 = 6440. The pitch stays the full stride, as the box's
            // rows are that far apart in the surface.
            SDL_UpdateTexture(
                texture_, &box,
                data + std::size_t(box.y) * std::size_t(stride) + std::size_t(box.x) * 4, stride);
        }
    }
    // SDL doesn't keep the back buffer after a present, so each one clears it; what the viewport
    // leaves uncovered is black.
    SDL_SetRenderDrawColor(sdlRenderer_, 0, 0, 0, 255);
    SDL_RenderClear(sdlRenderer_);
    if (texture_) {
        SDL_RenderCopy(sdlRenderer_, texture_, nullptr, &input_.viewport().dest);
    }
    SDL_RenderPresent(sdlRenderer_);
    Cursor c = stage().currentCursor();
    if (c != shownCursor_) {
        shownCursor_ = c;
        // The indices follow the order in which open() fills cursors_; other cursor kinds show the
        // arrow.
        SDL_Cursor* sc = cursors_[c == Cursor::HAND ? 1 : c == Cursor::IBEAM ? 2 : 0];
        if (sc) {
            SDL_SetCursor(sc);
        }
    }
}

void SdlHost::run() {
    while (window_ && !quit_) {
        Uint64 start = SDL_GetTicks64();
        runFrame();
        // Between frames the pumps run every few milliseconds: a reply is taken, and the
        // request that follows it sent, as it comes rather than at the next frame.
        const double interval = 1000.0 / stage().frameRate();
        // The frame's own time counts towards the interval: at 25 frames a second it is 40 ms, so
        // a 15 ms frame leaves 25 ms. A frame that overruns gets no wait, and less than 1 ms is
        // not waited for, as it would truncate to a zero delay.
        for (double left = interval - double(SDL_GetTicks64() - start); left >= 1 && !quit_;
             left = interval - double(SDL_GetTicks64() - start)) {
            SDL_Delay(Uint32(std::min(left, IDLE_SLICE_MS)));
            runPumps();
        }
    }
}

}  // namespace rt
