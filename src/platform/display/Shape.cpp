/*
 * Draws the shape's vector graphics, handing the renderer's alpha straight to the canvas.
 */
#include "platform/display/Shape.h"

namespace rt {

std::shared_ptr<Shape> Shape::create() {
    return std::shared_ptr<Shape>(new Shape());
}

void Shape::drawContent(Canvas& canvas, const RenderContext& ctx) const {
    canvas.drawGraphics(graphics_, ctx.alpha);
}

}  // namespace rt
