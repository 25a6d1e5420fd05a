#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/display/BlendMode.h"
#include "platform/display/ColorTransform.h"
#include "platform/display/Geometry.h"

// The drawing library's surface, declared only: BitmapData.cpp and the renderer include it.
typedef struct _cairo_surface cairo_surface_t;

namespace rt {

// A rectangle of pixels: an ARGB32 premultiplied cairo image surface. Colours in and out of
// this API are unpremultiplied 0xAARRGGBB.
class BitmapData {
  public:
    // A non-transparent bitmap keeps every pixel opaque. Sizes are capped at 8192 x 8192.
    static std::shared_ptr<BitmapData> create(int width, int height, bool transparent = true,
                                              std::uint32_t fillColor = 0xFFFFFFFF);
    // A PNG file, or null when it cannot be read.
    static std::shared_ptr<BitmapData> fromPng(const std::string& path);
    // Unpremultiplied ARGB pixels, row by row.
    static std::shared_ptr<BitmapData> fromPixels(int width, int height, const std::uint32_t* argb);
    ~BitmapData();
    BitmapData(const BitmapData&) = delete;
    BitmapData& operator=(const BitmapData&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    Rect rect() const { return {0, 0, double(width_), double(height_)}; }
    bool transparent() const { return transparent_; }
    cairo_surface_t* surface() const { return surface_; }

    // Replaces the pixels of the rectangle (no blending).
    void fillRect(const Rect& r, std::uint32_t argb);
    std::uint32_t getPixel32(int x, int y) const;
    std::uint32_t getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }
    void setPixel32(int x, int y, std::uint32_t argb);
    // Draws another bitmap (or this one) through the matrix. A display object is drawn into a
    // bitmap by rt::drawToBitmap.
    void draw(const BitmapData& source, const Matrix& matrix = {},
              const ColorTransform* ct = nullptr, BlendMode blend = BlendMode::NORMAL,
              const Rect* clip = nullptr, bool smoothing = true);
    // Copies a rectangle of another bitmap to a point; with mergeAlpha it blends over.
    void copyPixels(const BitmapData& source, const Rect& sourceRect, Point dest,
                    bool mergeAlpha = false);
    void colorTransform(const Rect& r, const ColorTransform& ct);
    // Moves the pixels by whole pixels; uncovered pixels keep their values.
    void scroll(int dx, int dy);
    std::shared_ptr<BitmapData> clone() const;
    bool writePng(const std::string& path) const;
    // Frees the pixels; the bitmap is then 0 x 0.
    void dispose();

    // The premultiplied 0xAARRGGBB pixels, `stride()` bytes a row, for code that reads or writes
    // them itself (call markChanged() after writing).
    std::uint32_t* pixels();
    const std::uint32_t* pixels() const;
    int stride() const;

    // Grows on every change of the pixels.
    std::uint64_t version() const { return version_; }
    // Call after writing to surface() directly.
    void markChanged();

  private:
    BitmapData(cairo_surface_t* surface, bool transparent);
    cairo_surface_t* surface_;
    int width_, height_;
    bool transparent_;
    std::uint64_t version_ = 0;
};

using BitmapDataPtr = std::shared_ptr<BitmapData>;

}  // namespace rt
