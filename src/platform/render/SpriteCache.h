#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display/BitmapData.h"
#include "platform/display/Geometry.h"

namespace rt {

// Small bitmaps turned and sized in advance, for drawing many copies of one picture each frame
// (particles): 32 turns and sizes 8% apart, each made once on first use and kept while its
// bitmap lives and stays the same. Frame thread only.
class SpriteCache {
  public:
    // One turned and sized picture. The local origin of the object showing the bitmap (the
    // pivot) lands on the centre of the sprite: pixel (side / 2, side / 2).
    class Sprite {
      public:
        int side() const { return side_; }
        cairo_surface_t* surface() const { return picture_->surface(); }
        // Blends the sprite over premultiplied 32-bit pixels with its top-left corner at
        // (left, top), faded by `alpha`, inside the pixel box [x0, x1) x [y0, y1) only. The
        // result is cairo's paint of the sprite there with that alpha, to the bit.
        void blendOver(unsigned char* pixels, int stride, int left, int top, int x0, int y0, int x1,
                       int y1, double alpha) const;

      private:
        friend class SpriteCache;
        // A row's pixels that are not clear, and its longest run of opaque ones inside them.
        struct Span {
            std::uint16_t from = 0, to = 0;
            std::uint16_t solidFrom = 0, solidTo = 0;
        };
        BitmapDataPtr picture_;
        const unsigned char* pixels_ = nullptr;
        int stride_ = 0;
        int side_ = 0;
        std::vector<Span> rows_;
    };

    // Sprites larger than this each way are not made: they would cost more memory than they
    // save in drawing.
    static constexpr int MAX_SIDE = 160;

    // The sprite of `data` drawn with its top-left corner at `origin` (local coordinates),
    // turned by `radians` and sized by `scale` (both rounded to the nearest step); null when
    // the size is outside the steps or the sprite would be larger than MAX_SIDE.
    static const Sprite* get(const BitmapDataPtr& data, Point origin, double radians, double scale,
                             bool smoothing);
    // Pixels all kept sprites hold (4 bytes each).
    static std::size_t pixels();
    static void clear();

    static constexpr int ANGLES = 32;
    static constexpr int SCALES = 48;
    static constexpr int MIN_SCALE_STEP = -30;
    static constexpr double SCALE_STEP = 1.08;
};

}  // namespace rt
