#pragma once

#include <memory>

#include "platform/display/BitmapData.h"
#include "platform/display/Geometry.h"

namespace rt {

class Bitmap;

// The picture of one object of a 3D view and what hangs below it, drawn apart from the rest of
// the scene on every render. Its coordinates have their origin at the view's centre, where the
// camera's target lands.
class RenderLayer {
  public:
    RenderLayer();

    // The picture of the last render (null before one, or when nothing was drawn).
    const BitmapDataPtr& bitmap() const { return bitmap_; }
    // Where the picture's top-left corner lies, relative to the view's centre.
    Point offset() const { return offset_; }
    // Draws the picture into a bitmap through `matrix` (layer coordinates to the bitmap's).
    void drawInto(BitmapData& target, const Matrix& matrix = {}, bool smoothing = true) const;

    // Internal: the view's display object that shows the layer, and the render's result.
    const std::shared_ptr<Bitmap>& display() const { return display_; }
    void setPicture(BitmapDataPtr bitmap, Point offset, Point viewCentre);

  private:
    BitmapDataPtr bitmap_;
    Point offset_{0, 0};
    std::shared_ptr<Bitmap> display_;
};

}  // namespace rt
