#pragma once

#include "platform/display/DisplayObject.h"
#include "platform/display/Graphics.h"

namespace rt {

// A display object that shows vector drawing and takes no pointer events itself (a press on it
// goes to its parent).
class Shape : public DisplayObject {
  public:
    static std::shared_ptr<Shape> create();

    Graphics& graphics() {
        invalidate();
        return graphics_;
    }
    const Graphics& graphics() const { return graphics_; }

    bool isInteractive() const override { return false; }
    void drawContent(Canvas& canvas, const RenderContext& ctx) const override;
    Rect contentBounds() const override { return graphics_.bounds(); }
    bool hitTestContent(double x, double y) const override { return graphics_.hitTest(x, y); }

  protected:
    Shape() = default;

  private:
    Graphics graphics_;
};

}  // namespace rt
