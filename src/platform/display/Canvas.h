#pragma once

#include <memory>

#include "platform/display/Geometry.h"

namespace rt {

class BitmapData;
class Graphics;

// What a display object paints its own content on (DisplayObject::drawContent), in the
// object's local coordinates. The renderer behind it owns the drawing library; the tree sees
// only these operations. Paints are faded by the alpha they are given, and the canvas
// already carries the object's transform, clip and, when needed, a group for its alpha, blend
// mode, filters and mask.
class Canvas {
  public:
    virtual ~Canvas() = default;

    // Local coordinates to device pixels.
    virtual Matrix matrix() const = 0;
    // The fills and lines of a shape or sprite.
    virtual void drawGraphics(const Graphics& graphics, double alpha) = 0;
    // A bitmap with its top-left corner at the origin; smoothed with `smoothing`, its edges
    // padded so that they do not fade into transparency.
    virtual void drawBitmap(const BitmapData& bitmap, bool smoothing, double alpha) = 0;
    // A small bitmap drawn in many copies each frame (stars, particles), its top-left corner
    // at `origin`: from a copy turned and sized in advance, on whole device pixels, when the
    // transform neither skews nor stretches one way; otherwise bilinear (nearest without
    // `smoothing`), unpadded.
    virtual void drawSprite(const std::shared_ptr<BitmapData>& bitmap, Point origin, bool smoothing,
                            double alpha) = 0;
};

}  // namespace rt
