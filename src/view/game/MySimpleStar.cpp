#include "view/game/MySimpleStar.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "platform/render/Renderer.h"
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
    // Hundreds of these turn and shrink every frame: one bilinear blit of the small shared
    // picture each, not the general bitmap path with its high-quality downscaling.
    const rt::BitmapDataPtr& data = bitmapData();
    if (!data || data->width() == 0) {
        return;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double scale = std::sqrt(m.xx * m.xx + m.yx * m.yx);
    const bool uniform = std::abs(m.xx - m.yy) < 1e-6 && std::abs(m.xy + m.yx) < 1e-6;
    const rt::BitmapData* turned = uniform ? prerendered(std::atan2(m.yx, m.xx), scale) : nullptr;
    if (!turned) {
        cairo_set_source_surface(cr, data->surface(), -HALF, -HALF);
        cairo_pattern_set_filter(cairo_get_source(cr),
                                 ctx.smoothing ? CAIRO_FILTER_BILINEAR : CAIRO_FILTER_NEAREST);
        cairo_paint_with_alpha(cr, ctx.alpha);
        return;
    }
    // A star turned and sized in advance, placed on whole device pixels: the plain fast copy.
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, turned->surface(), std::round(m.x0 - turned->width() / 2.0),
                             std::round(m.y0 - turned->height() / 2.0));
    cairo_paint_with_alpha(cr, ctx.alpha);
    cairo_restore(cr);
}

const rt::BitmapData* MySimpleStar::prerendered(double radians, double scale) {
    static std::vector<rt::BitmapDataPtr> cache(std::size_t(ANGLES * SCALES));
    const double steps = std::log(scale) / std::log(SCALE_STEP);
    if (!(steps >= MIN_SCALE_STEP && steps < MIN_SCALE_STEP + SCALES - 0.5)) {
        return nullptr;
    }
    const int s = int(std::lround(steps)) - MIN_SCALE_STEP;
    int a = int(std::lround(radians / (2 * std::numbers::pi) * ANGLES)) % ANGLES;
    a = a < 0 ? a + ANGLES : a;
    rt::BitmapDataPtr& slot = cache[std::size_t(s * ANGLES + a)];
    if (!slot) {
        const double k = std::pow(SCALE_STEP, s + MIN_SCALE_STEP);
        const int side = int(std::ceil(SIZE * k * std::numbers::sqrt2)) + 2;
        slot = rt::BitmapData::create(side, side, true, 0);
        const rt::Matrix place = rt::Matrix::translation(-HALF, -HALF)
                                     .then(rt::Matrix::scaling(k, k))
                                     .then(rt::Matrix::rotationDegrees(a * 360.0 / ANGLES))
                                     .then(rt::Matrix::translation(side / 2.0, side / 2.0));
        slot->draw(*sharedBitmap(), place);
    }
    return slot.get();
}

rt::Rect MySimpleStar::contentBounds() const {
    return {-HALF, -HALF, double(SIZE), double(SIZE)};
}

bool MySimpleStar::hitTestContent(double x, double y) const {
    return Bitmap::hitTestContent(x + HALF, y + HALF);
}

}  // namespace velto
