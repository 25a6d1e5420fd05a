#pragma once

#include <cstdint>
#include <vector>

namespace rt {

// Draws triangles into a buffer of samples with a depth buffer: perspective-correct texture
// coordinates, a shade per vertex interpolated smoothly, several samples per pixel averaged
// into anti-aliased pixels. Deterministic: the same triangles give the same pixels.
class Rasterizer {
  public:
    // Samples per pixel on each side.
    static constexpr int MAX_SUPERSAMPLE = 4;
    // Width and height of the area in pixels are capped at this.
    static constexpr int MAX_SIZE = 4096;

    struct Vertex {
        float x = 0, y = 0;  // in samples, y down
        float w = 1;         // 1 / distance from the eye: larger is nearer
        float u = 0, v = 0;  // texture coordinates times w (v grows upward)
        float shade = 1;     // light: 1 keeps the colour
    };
    // Premultiplied pixels.
    struct Texture {
        const std::uint32_t* texels = nullptr;
        int width = 0, height = 0, stride = 0;  // stride in pixels
        bool smooth = true;
        bool tiled = false;
    };
    struct Paint {
        std::uint32_t color = 0xFFFFFFFF;  // premultiplied; used without a texture
        const Texture* texture = nullptr;
        float alpha = 1;
    };

    // Starts a picture of width x height pixels, every sample transparent and far.
    void begin(int width, int height, int supersample = 2);
    int width() const { return width_; }
    int height() const { return height_; }
    int supersample() const { return ss_; }

    // Draws the triangle when it turns clockwise on screen (y down), or either way when
    // `bothFaces`.
    void drawTriangle(const Vertex& a, const Vertex& b, const Vertex& c, const Paint& paint,
                      bool bothFaces);
    // Writes the picture as premultiplied pixels, `stride` pixels a row.
    void resolve(std::uint32_t* dest, int stride) const;
    // Whether any sample was drawn.
    bool empty() const { return drawnSamples_ == 0; }
    std::uint64_t trianglesDrawn() const { return triangles_; }

  private:
    void fill(const Vertex& a, const Vertex& b, const Vertex& c, const Paint& paint);

    int width_ = 0, height_ = 0, ss_ = 1;
    int sw_ = 0, sh_ = 0;  // in samples
    std::vector<std::uint32_t> color_;
    std::vector<float> depth_;
    std::uint64_t triangles_ = 0;
    std::uint64_t drawnSamples_ = 0;
};

}  // namespace rt
