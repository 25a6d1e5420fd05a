#pragma once

#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Graphics.h"

namespace rt {

// A container with its own vector drawing, that can act as a button (hand cursor).
class Sprite : public DisplayObjectContainer {
  public:
    static std::shared_ptr<Sprite> create();

    Graphics& graphics() {
        invalidate();
        return graphics_;
    }
    const Graphics& graphics() const { return graphics_; }

    bool buttonMode() const { return buttonMode_; }
    void setButtonMode(bool v) { buttonMode_ = v; }
    bool useHandCursor() const { return useHandCursor_; }
    void setUseHandCursor(bool v) { useHandCursor_ = v; }
    // Another object whose shape stands for this sprite's in hit tests (held weakly).
    DisplayObjectPtr hitArea() const { return hitArea_.lock(); }
    void setHitArea(const DisplayObjectPtr& area) { hitArea_ = area; }

    Cursor cursor() const override;
    void drawContent(Canvas& canvas, const RenderContext& ctx) const override;
    Rect contentBounds() const override { return graphics_.bounds(); }
    bool hitTestContent(double x, double y) const override { return graphics_.hitTest(x, y); }

  protected:
    Sprite() = default;
    std::string describe() const override;

  private:
    Graphics graphics_;
    std::weak_ptr<DisplayObject> hitArea_;
    bool buttonMode_ = false;
    bool useHandCursor_ = true;
};

}  // namespace rt
