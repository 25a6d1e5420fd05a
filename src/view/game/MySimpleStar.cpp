#include "view/game/MySimpleStar.h"

#include <cmath>

#include "platform/render/Renderer.h"
#include "platform/render/SpriteCache.h"
#include "platform/symbols/SymbolLibrary.h"

namespace velto {

namespace {
constexpr int SIZE = 20;
constexpr double HALF = SIZE / 2.0;
}  // namespace

const rt::BitmapDataPtr& MySimpleStar::sharedBitmap() {
    static const rt::BitmapDataPtr bitmap = [] {
        auto data = rt::BitmapData::create(SIZE, SIZE, true, 0);
        if (auto star = rt::SymbolLibrary::shared().create("SimpleStar")) {
            rt::Renderer::drawToBitmap(*data, *star, rt::Matrix{1, 0, 0, 1, HALF, HALF});
        }
        return data;
    }();
    return bitmap;
}

std::shared_ptr<MySimpleStar> MySimpleStar::create() {
    auto star = std::shared_ptr<MySimpleStar>(new MySimpleStar());
    star->setBitmapData(sharedBitmap());
    star->setSmoothing(true);
    return star;
}

void MySimpleStar::drawContent(cairo_t* cr, const rt::RenderContext& ctx) const {
    // Hundreds of these turn and shrink every frame: one copy of a star turned and sized in
    // advance each (the particle renderer blends the same copies itself), not the general
    // bitmap path with its high-quality downscaling.
    const rt::BitmapDataPtr& data = bitmapData();
    if (!data || data->width() == 0) {
        return;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double scale = std::sqrt(m.xx * m.xx + m.yx * m.yx);
    const bool uniform = std::abs(m.xx - m.yy) < 1e-6 && std::abs(m.xy + m.yx) < 1e-6;
    const rt::SpriteCache::Sprite* turned =
        uniform ? rt::SpriteCache::get(data, {-HALF, -HALF}, std::atan2(m.yx, m.xx), scale, true)
                : nullptr;
    if (!turned) {
        cairo_set_source_surface(cr, data->surface(), -HALF, -HALF);
        cairo_pattern_set_filter(cairo_get_source(cr),
                                 ctx.smoothing ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_paint_with_alpha(cr, ctx.alpha);
        return;
    }
    // Placed on whole device pixels: the plain fast copy.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, turned->surface(), std::round(m.x0 - turned->side() / 2.0),
                             std::round(m.y0 - turned->side() / 2.0));
    cairo_paint_with_alpha(cr, ctx.alpha);
    cairo_restore(cr);
}

rt::Rect MySimpleStar::contentBounds() const {
    return {-HALF, -HALF, double(SIZE), double(SIZE)};
}

bool MySimpleStar::hitTestContent(double x, double y) const {
    return Bitmap::hitTestContent(x + HALF, y + HALF);
}

}  // namespace velto
