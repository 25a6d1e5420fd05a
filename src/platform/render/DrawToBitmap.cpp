/*
 * Renders a display object into a bitmap's own surface, using a cairo context and a Renderer that
 * live only for this call, then marks the bitmap changed.
 */
#include "platform/render/DrawToBitmap.h"

#include <cairo.h>

#include "platform/display/BitmapData.h"
#include "platform/render/Renderer.h"

namespace rt {

void drawToBitmap(BitmapData& target, const DisplayObject& source, const Matrix& matrix,
                  const ColorTransform* ct, BlendMode blend, const Rect* clip, bool smoothing) {
    if (target.width() == 0 || target.height() == 0) {
        return;
    }
    cairo_t* cr = cairo_create(target.surface());
    // Set while the context has no transform, so the clip is in the bitmap's pixels, not in the
    // source's coordinates.
    if (clip) {
        cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
        cairo_clip(cr);
    }
    Renderer renderer;
    renderer.setSmoothing(smoothing);
    renderer.renderObject(cr, source, matrix, ct, blend);
    cairo_destroy(cr);
    target.markChanged();
}

}  // namespace rt
