#pragma once

#include <memory>

#include "platform/core/Signal.h"
#include "platform/display/DisplayObject.h"
#include "platform/display/MovieClip.h"
#include "platform/tween/Tween.h"

namespace velto {

// Makes a container scroll sideways under a dragging pointer, with inertia and elastic ends,
// and drives two optional arrows that show where more content lies (page buttons on desktop).
// Hosts read hasMoved to ignore the click that ends a drag.
class IPhoneScrollH {
  public:
    static constexpr double DECAY = 0.8;
    static constexpr double MOUSE_DOWN_DECAY = 0.5;
    static constexpr double SPEED_SPRINGNESS = 0.9;
    static constexpr double BOUNCING_SPRINGESS = 0.8;
    static constexpr double REST_THRESHOLD = 0.1;
    static constexpr double PAGE_SECONDS = 0.5;

    // Idle until start or startDesktop; the arrows start hidden.
    IPhoneScrollH(const rt::DisplayObjectPtr& container,
                  const std::shared_ptr<rt::MovieClip>& leftArrow = nullptr,
                  const std::shared_ptr<rt::MovieClip>& rightArrow = nullptr);
    ~IPhoneScrollH();
    IPhoneScrollH(const IPhoneScrollH&) = delete;
    IPhoneScrollH& operator=(const IPhoneScrollH&) = delete;

    // Touch mode: measures the content and takes presses.
    void start();
    // Desktop mode: the arrows page the content; presses are not taken.
    void startDesktop();
    void stop();
    bool started() const { return started_; }
    void setStarted(bool on);

    double canvasWidth() const { return canvasWidth_; }
    void setCanvasWidth(double w) { canvasWidth_ = w; }
    double velocity() const { return velocity_; }
    const rt::DisplayObjectPtr& myScrollElement() const { return container_; }
    // 0 at the left end, 1 at the right one; not clamped.
    double percPosition() const;
    void setPercPosition(double p);
    bool hasMoved() const { return hasMoved_; }
    // The measured content width.
    double contentWidth() const { return contentWidth_; }

    void updateArrows();
    rt::Signal<>& onMoved() { return onMoved_; }

    // One display frame (the frame clock calls it).
    void step();
    void release();
    void dispose();

  private:
    void measure();
    void onPress(double stageX);
    void onMove(double stageX);
    void onRelease();
    void page(bool right);
    void unlistenStage();

    rt::DisplayObjectPtr container_;
    std::shared_ptr<rt::MovieClip> leftArrow_;
    std::shared_ptr<rt::MovieClip> rightArrow_;
    rt::DisplayObject* stage_ = nullptr;
    bool started_ = false;
    bool pressed_ = false;
    bool hasMoved_ = false;
    double pressX_ = 0;
    double lastX_ = 0;
    double startX_ = 0;
    double velocity_ = 0;
    double canvasWidth_ = 0;
    double contentWidth_ = 0;
    rt::Signal<> onMoved_;
    rt::Connection press_;
    rt::Connection frame_;
    rt::Connection move_;
    rt::Connection up_;
    rt::Connection leftClick_;
    rt::Connection rightClick_;
    rt::Tween pageTween_;
};

}  // namespace velto
