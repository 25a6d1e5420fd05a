#pragma once

#include <memory>

#include "platform/core/Signal.h"
#include "platform/display/DisplayObject.h"

namespace velto {

// Makes a container scroll vertically under a dragging pointer, with inertia and elastic
// ends; started from construction. Hosts read hasMoved to ignore the click that ends a drag.
class IPhoneScroll {
  public:
    static constexpr double DECAY = 0.93;
    static constexpr double MOUSE_DOWN_DECAY = 0.5;
    static constexpr double SPEED_SPRINGNESS = 0.4;
    static constexpr double BOUNCING_SPRINGESS = 0.6;
    static constexpr double REST_THRESHOLD = 0.01;

    explicit IPhoneScroll(const rt::DisplayObjectPtr& container);
    ~IPhoneScroll();
    IPhoneScroll(const IPhoneScroll&) = delete;
    IPhoneScroll& operator=(const IPhoneScroll&) = delete;

    void start() { started_ = true; }
    void stop();
    bool started() const { return started_; }
    void setStarted(bool on) { on ? start() : stop(); }

    double canvasHeight() const { return canvasHeight_; }
    void setCanvasHeight(double h) { canvasHeight_ = h; }
    double velocity() const { return velocity_; }
    const rt::DisplayObjectPtr& myScrollElement() const { return container_; }
    // 0 at the top, 1 at the bottom; not clamped.
    double percPosition() const;
    void setPercPosition(double p);
    bool hasMoved() const { return hasMoved_; }
    rt::Signal<>& onMoved() { return onMoved_; }

    // One display frame (the frame clock calls it).
    void step();
    void release();
    void dispose();

  private:
    void onPress(double stageY);
    void onMove(double stageY);
    void onRelease();
    void unlistenStage();

    rt::DisplayObjectPtr container_;
    bool started_ = true;
    bool pressed_ = false;
    bool hasMoved_ = false;
    double pressY_ = 0;
    double lastY_ = 0;
    double startY_ = 0;
    double velocity_ = 0;
    double canvasHeight_ = 0;
    rt::Signal<> onMoved_;
    rt::Connection press_;
    rt::Connection frame_;
    rt::Connection move_;
    rt::Connection up_;
};

}  // namespace velto
