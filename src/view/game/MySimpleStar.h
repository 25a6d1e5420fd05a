#pragma once

#include <memory>

#include "platform/display/Bitmap.h"

namespace velto {

// A light star: every instance shows one 20 x 20 bitmap of the editor star, centred on its
// origin. The first instance renders the bitmap.
class MySimpleStar : public rt::Bitmap {
  public:
    static std::shared_ptr<MySimpleStar> create();

    void drawContent(rt::Canvas& canvas, const rt::RenderContext& ctx) const override;
    rt::Rect contentBounds() const override;
    bool hitTestContent(double x, double y) const override;

    static const rt::BitmapDataPtr& sharedBitmap();

  private:
    MySimpleStar() = default;
};

}  // namespace velto
