#include "platform/display/Shape.h"

namespace rt {

std::shared_ptr<Shape> Shape::create() {
    return std::shared_ptr<Shape>(new Shape());
}

void Shape::drawContent(cairo_t* cr, const RenderContext& ctx) const {
    graphics_.draw(cr, ctx.alpha);
}

}  // namespace rt
