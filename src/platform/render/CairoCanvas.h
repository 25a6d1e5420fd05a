#pragma once

#include <cairo.h>

#include "platform/display/Canvas.h"

namespace rt {

// The canvas of the cairo renderer: paints on a cairo context whose matrix is the object's
// local-to-device transform. Modules that draw with cairo themselves (text) reach the context
// through contextOf.
class CairoCanvas final : public Canvas {
  public:
    explicit CairoCanvas(cairo_t* cr) : cr_(cr) {}

    cairo_t* context() const { return cr_; }
    // The context behind a canvas; null for a canvas of another kind.
    static cairo_t* contextOf(Canvas& canvas);

    Matrix matrix() const override;
    void drawGraphics(const Graphics& graphics, double alpha) override;
    void drawBitmap(const BitmapData& bitmap, bool smoothing, double alpha) override;
    void drawSprite(const std::shared_ptr<BitmapData>& bitmap, Point origin, bool smoothing,
                    double alpha) override;

  private:
    cairo_t* cr_;
};

}  // namespace rt
