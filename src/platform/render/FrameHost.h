#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Stage.h"
#include "platform/render/DamageTracker.h"
#include "platform/render/Renderer.h"

namespace rt {

// The frame loop shared by the window and headless hosts. One frame: the host's events, the
// frame pumps (network, timers), the application's frame callback, the clips' timelines, then
// drawing: only the rectangles where something changed since the last frame are drawn again,
// and nothing when nothing changed. An error thrown by any of these is caught, reported and
// the frame goes on: one failing callback never ends the program.
class FrameHost {
  public:
    using FrameCallback = std::function<void()>;
    // Told of every error a frame caught, after it was logged.
    using ErrorHandler = std::function<void(const std::string& what)>;

    explicit FrameHost(std::shared_ptr<Stage> stage);
    virtual ~FrameHost();
    FrameHost(const FrameHost&) = delete;
    FrameHost& operator=(const FrameHost&) = delete;

    Stage& stage() { return *stage_; }
    const std::shared_ptr<Stage>& stagePtr() const { return stage_; }
    void setFrameCallback(FrameCallback fn) { frameCallback_ = std::move(fn); }
    void setErrorHandler(ErrorHandler fn) { errorHandler_ = std::move(fn); }

    void runFrame();
    std::uint64_t frameCount() const { return frames_; }
    // Whether the last frame drew the stage again.
    bool lastFrameDrew() const { return drew_; }
    // What the last frame drew again, in surface pixels (empty when it drew nothing).
    const std::vector<Rect>& lastDamage() const { return damage_; }
    // Off: every frame that changes anything draws the whole stage.
    void setDamageRegions(bool on);
    // Debug: outlines the rectangles each frame drew again (until the next drawing).
    void setShowDamage(bool on);

    // The stage as last drawn (renderScale() pixels per stage unit); null before a frame.
    cairo_surface_t* surface() const { return surface_; }
    bool writePng(const std::string& path) const;
    double renderScale() const { return scale_; }
    Renderer& renderer() { return renderer_; }

  protected:
    virtual void pollEvents() {}
    virtual void present() {}
    // The size in pixels per stage unit the stage is drawn at.
    void setRenderScale(double s);
    void render();
    // The pumps alone, as a frame runs them: a host may run them again between frames.
    void runPumps();

  private:
    // Draws what changed onto the w x h surface.
    void draw(int w, int h);
    // Runs one part of the frame; what it throws is logged and handed to the error handler.
    template <typename Fn>
    void guarded(const char* part, Fn&& fn);

    std::shared_ptr<Stage> stage_;
    FrameCallback frameCallback_;
    ErrorHandler errorHandler_;
    Renderer renderer_;
    DamageTracker tracker_;
    std::vector<Rect> damage_;
    std::vector<Rect> outlined_;
    bool damageRegions_ = true;
    bool showDamage_ = false;
    cairo_surface_t* surface_ = nullptr;
    double scale_ = 1;
    std::uint64_t frames_ = 0;
    std::uint64_t drawnSerial_ = 0;
    bool drew_ = false;
};

}  // namespace rt
