#pragma once

#include <memory>

#include "platform/display/DisplayObject.h"

namespace rt {

class Stage;

// The pointer's state on one stage: what it is over, what it pressed, and the gestures read
// from it (clicks, double clicks, swipes). The stage owns one and feeds it.
class PointerInput {
  public:
    // A drag at least this long (stage units) done within SWIPE_MAX_MS reads as a swipe.
    static constexpr double SWIPE_MIN_DISTANCE = 60;
    static constexpr double SWIPE_MAX_MS = 500;
    static constexpr double DOUBLE_CLICK_MS = 400;

    explicit PointerInput(Stage& stage) : stage_(stage) {}

    void move(double x, double y);
    void down(double x, double y);
    void up(double x, double y);
    void wheel(double x, double y, int delta);
    void leave();

    double x() const { return x_; }
    double y() const { return y_; }
    bool isDown() const { return down_; }
    Cursor cursor() const;

    // The object that takes pointer events at a stage point: the deepest interactive, mouse
    // enabled object on top there whose ancestors let the pointer reach their children; null
    // for the stage itself.
    static DisplayObjectPtr targetAt(const Stage& stage, double x, double y);

  private:
    DisplayObjectPtr currentTarget(double x, double y) const;
    void dispatchMouse(DisplayObject& target, const char* type, DisplayObject* related = nullptr,
                       int delta = 0, bool bubbles = true);
    void updateOver(const DisplayObjectPtr& target);

    Stage& stage_;
    double x_ = 0, y_ = 0;
    bool down_ = false;
    bool inside_ = false;
    std::weak_ptr<DisplayObject> over_;
    std::weak_ptr<DisplayObject> pressed_;
    double pressX_ = 0, pressY_ = 0, pressTime_ = 0;
    std::weak_ptr<DisplayObject> lastClick_;
    double lastClickTime_ = -1e18;
};

}  // namespace rt
