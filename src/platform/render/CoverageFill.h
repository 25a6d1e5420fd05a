#pragma once

#include <cairo.h>

#include "platform/display/Geometry.h"

namespace rt {

// Fills a shape with the target's current source in one pass through a coverage mask. cairo
// composites a non-solid or translucent source once per scanline of an antialiased shape,
// which costs several times the fill itself for small rotated shapes; drawing the coverage
// alone (opaque, into an 8-bit mask) and compositing it once is much cheaper.
//
//   CoverageFill fill(cr, localBounds);
//   if (cairo_t* m = fill.context()) { build the path on m; cairo_fill(m); fill.composite(); }
//   else if (!fill.empty()) { draw on cr directly }
class CoverageFill {
  public:
    // The largest mask side; bigger shapes are drawn directly.
    static constexpr int MAX_SIDE = 2048;

    // localBounds: where the shape lies in cr's user space (may be generous).
    CoverageFill(cairo_t* target, const Rect& localBounds);
    CoverageFill(const CoverageFill&) = delete;
    CoverageFill& operator=(const CoverageFill&) = delete;

    // Nothing of the shape can show (outside the clip).
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    // A context with the target's transform, antialiasing and tolerance, drawing opaque
    // coverage; null when the shape is empty or too large for a mask.
    cairo_t* context() const { return context_; }
    // Paints the target's current source through what was drawn on context().
    void composite();

    // Whether cr's transform keeps pixel rows (no rotation or skew), where cairo's own
    // rectangle paths are already fast.
    static bool axisAligned(cairo_t* cr);

  private:
    cairo_t* target_;
    cairo_t* context_ = nullptr;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

}  // namespace rt
