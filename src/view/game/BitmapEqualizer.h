#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/Sprite.h"
#include "view/game/IEqualizer.h"

namespace velto {

// The common ground of the visualisers that draw into a bitmap surface of their own: the
// surface, its whole-surface fades and self-composite, and colour tables.
class BitmapEqualizer : public rt::Sprite, public IEqualizer {
  public:
    using Gradient = std::array<std::uint32_t, 256>;  // 0xRRGGBB

    void dispose() override {}
    const rt::BitmapDataPtr& surface() const { return data_; }
    // 256 colours interpolated in RGB between stops (colour, position 0..255), as drawn across
    // 256 pixels.
    static Gradient gradient(const std::vector<std::pair<std::uint32_t, int>>& stops);

  protected:
    BitmapEqualizer() = default;
    // A transparent surface shown with its top-left corner at (x, y).
    void createSurface(int width, int height, double x, double y, bool smoothing = false);
    void freeSurface();
    // Multiplies the alpha of every pixel (colours stay).
    void darken(double factor);
    void clearSurface();
    // The surface composited over itself: alpha a becomes a(2 - a), colours stay.
    void compositeOverItself();
    // Multiplies the alpha of the pixels of a rectangle (colours stay).
    void fadeRect(const rt::Rect& r, double factor);
    // One frame of bars over the fading trail of the last ones: each bar's value is the mean
    // of its band and its last value, drawn by `bar(k, value, level)`; no frame clears.
    void drawSmoothedBars(const std::vector<double>* frame, std::span<double> last,
                          const std::function<void(int, double, double)>& bar);

    rt::BitmapDataPtr data_;
    std::shared_ptr<rt::Bitmap> bitmap_;
    rt::BitmapDataPtr scratch_;
    std::vector<double> bands_;
};

}  // namespace velto
