#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "avatar3D/A3DAnimation.h"
#include "platform/core/Signal.h"
#include "platform/display/Bitmap.h"
#include "platform/display/Sprite.h"
#include "utils/FrameAnimation.h"
#include "utils/events/LoadingEvent.h"

namespace rt {
class RenderLayer;
class SceneView;
}  // namespace rt

namespace velto {

class Avatar2D;

// One 3D animation of a model captured into stored frames, one frame per display frame, then
// played back from those frames alone. Capture is its loading: progress and completion come
// as loading events (their content is null, a display object being no shared loadable).
class A3DAnimation2D : public rt::Sprite, public FrameAnimation {
  public:
    // Stored frames per 3D frame; a single frame is taken at a random point of the animation.
    static constexpr double PRECISION_LOW = 0.5;
    static constexpr double PRECISION_NORMAL = 1;
    static constexpr double PRECISION_SINGLEFRAME = 0;
    // A capture waiting this long for its 3D animation's file ends with LOADING_ERROR.
    static constexpr double LOAD_TIMEOUT_MS = 15000;
    // Frame sizes read from a preset are capped before allocating.
    static constexpr int MAX_FRAME_SIZE = 2048;

    struct Settings {
        int sizeX = 800, sizeY = 600;
        double scale = 1, cut = 1, precision = PRECISION_NORMAL;
        std::string name2d;  // the 3D animation's name when empty
        // Run once just before capture: the face label of the frames.
        std::function<void()> beforeFct;
    };

    // Made by A3DAnimation::createAnimation2D.
    static std::shared_ptr<A3DAnimation2D> create(A3DAnimationPtr animation, Settings settings);
    ~A3DAnimation2D() override;

    const std::string& name2d() const { return settings_.name2d; }
    double precision() const { return settings_.precision; }
    int sizeX() const { return settings_.sizeX; }
    int sizeY() const { return settings_.sizeY; }
    // The size of every stored frame: the frame at its scale, its height cut.
    int storedWidth() const;
    int storedHeight() const;
    const std::vector<rt::BitmapDataPtr>& bitmaps() const { return bitmaps_; }
    int totalFrames() const override { return int(bitmaps_.size()); }
    Avatar2D* avatar() const { return avatar_; }
    void setAvatar(Avatar2D* avatar) { avatar_ = avatar; }

    // Captures: the first frame inside the call when the 3D animation has loaded, the others
    // on the following display frames.
    void loadContent();
    double loadingProgress() const { return progress_; }
    bool started() const { return started_; }
    // Stops capture, frees every frame and leaves the parent.
    void unloadContent() { dispose(); }
    void dispose();
    rt::Signal<const LoadingEvent&>& loadingEvent() { return loadingEvent_; }

  protected:
    void showFrame(int index) override;
    double stepFactor() const override { return settings_.precision; }

  private:
    A3DAnimation2D(A3DAnimationPtr animation, Settings settings);
    void beginCapture();
    void captureNext();
    void captureAt(double position);
    void onFrame();
    void fail(const std::string& why);
    void stopCapture();
    void sendLoading(const char* type, const std::string& error = "");

    A3DAnimationPtr animation_;
    Settings settings_;
    std::weak_ptr<rt::SceneView> view_;
    std::shared_ptr<rt::RenderLayer> layer_;
    std::vector<rt::BitmapDataPtr> bitmaps_;
    std::shared_ptr<rt::Bitmap> display_;
    Avatar2D* avatar_ = nullptr;
    double position_ = 0;
    double progress_ = 0;
    bool started_ = false;
    bool disposed_ = false;
    rt::Connection frameListener_;
    rt::Connection waitListener_;
    std::uint32_t timeout_ = 0;
    rt::Signal<const LoadingEvent&> loadingEvent_;
};
using A3DAnimation2DPtr = std::shared_ptr<A3DAnimation2D>;

}  // namespace velto
