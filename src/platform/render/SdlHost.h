#pragma once

#include <SDL.h>

#include <string>

#include "platform/render/FrameHost.h"
#include "platform/render/SdlInput.h"

namespace rt {

// A resizable SDL window showing the stage: scaled to fit with letterboxing (or, with the
// stage's NO_SCALE mode, a stage the size of the window), input turned into stage events with
// the runtime's key codes, the system clipboard, and frames at the stage's frame rate.
class SdlHost : public FrameHost {
  public:
    SdlHost(std::shared_ptr<Stage> stage, std::string title);
    ~SdlHost() override;

    // Opens the window; false (reported) when SDL cannot.
    bool open(int width, int height, bool hidden = false);
    bool isOpen() const { return window_ != nullptr; }
    SDL_Window* window() const { return window_; }
    // Frames until the window is closed or quit() is called.
    void run();
    // How long the wait between frames sleeps before it runs the pumps again.
    static constexpr double IDLE_SLICE_MS = 4;
    void quit() { quit_ = true; }
    bool quitRequested() const { return quit_; }
    void close();
    // The window covers the screen, borderless, and the stage keeps its size, scaled to fit
    // with bars; switching back restores the window's size and place. Done by hand as well as
    // asked of the window system, so that it holds without a window manager too. False when
    // the window system refuses; the stage learns of each switch.
    bool setFullScreen(bool on);
    bool isFullScreen() const { return fullScreen_; }
    // Escape and F10 as the phone's back and menu keys (on by default).
    void setDeviceKeys(bool on) { input_.setDeviceKeys(on); }

  protected:
    void pollEvents() override;
    void present() override;

  private:
    void layout();

    std::string title_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texW_ = 0, texH_ = 0;
    SdlInput input_;
    std::uint64_t uploaded_ = ~0ull;
    SDL_Cursor* cursors_[3] = {nullptr, nullptr, nullptr};
    Cursor shownCursor_ = Cursor::AUTO;
    bool quit_ = false;
    bool fullScreen_ = false;
    // The window to come back to from full screen.
    int windowX_ = 0, windowY_ = 0, windowW_ = 0, windowH_ = 0;
};

}  // namespace rt
