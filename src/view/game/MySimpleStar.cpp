#include "view/game/MySimpleStar.h"

#include "platform/render/DrawToBitmap.h"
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
            rt::drawToBitmap(*data, *star, rt::Matrix{1, 0, 0, 1, HALF, HALF});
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

void MySimpleStar::drawContent(rt::Canvas& canvas, const rt::RenderContext& ctx) const {
    // Hundreds of these turn and shrink every frame: one copy of a star turned and sized in
    // advance each (the particle renderer blends the same copies itself), not the general
    // bitmap path with its high-quality downscaling.
    canvas.drawSprite(bitmapData(), {-HALF, -HALF}, ctx.smoothing, ctx.alpha);
}

rt::Rect MySimpleStar::contentBounds() const {
    return {-HALF, -HALF, double(SIZE), double(SIZE)};
}

bool MySimpleStar::hitTestContent(double x, double y) const {
    return Bitmap::hitTestContent(x + HALF, y + HALF);
}

}  // namespace velto
