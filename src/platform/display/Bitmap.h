#pragma once

#include "platform/display/BitmapData.h"
#include "platform/display/DisplayObject.h"

namespace rt {

// Shows a BitmapData (several bitmaps may share one) with its top-left corner at the origin.
class Bitmap : public DisplayObject {
  public:
    static std::shared_ptr<Bitmap> create(BitmapDataPtr data = nullptr, bool smoothing = false);

    const BitmapDataPtr& bitmapData() const { return data_; }
    void setBitmapData(BitmapDataPtr data);
    bool smoothing() const { return smoothing_; }
    void setSmoothing(bool v);

    bool isInteractive() const override { return false; }
    void drawContent(Canvas& canvas, const RenderContext& ctx) const override;
    Rect contentBounds() const override;
    bool hitTestContent(double x, double y) const override;

  protected:
    Bitmap() = default;

  private:
    BitmapDataPtr data_;
    bool smoothing_ = false;
};

}  // namespace rt
