/*
 * These tests draw triangles straight into the rasterizer and read back the resolved pixels. Each
 * begins a picture with its size and the number of samples per pixel side, draws, and then either
 * resolves or asks whether anything was drawn. Vertex positions are in samples, so with 4 samples
 * a 20 pixel picture is 80 units wide. Covered here are edges, facing, depth, perspective
 * texturing, shading and vertices that cannot be drawn.
 */
#include "platform/three/Rasterizer.h"

#include <gtest/gtest.h>

#include <vector>

namespace rt {
namespace {

struct Picture {
    int w, h;
    std::vector<std::uint32_t> px;
    // The row offset is computed as std::size_t, and x and y must lie inside the picture since
    // nothing checks them.
    std::uint32_t at(int x, int y) const { return px[std::size_t(y) * w + x]; }
    std::uint32_t alpha(int x, int y) const { return at(x, y) >> 24; }
};

Picture resolve(const Rasterizer& r) {
    // The vector is given its full size here because resolve() writes through a plain pointer.
    Picture p{r.width(), r.height(),
              std::vector<std::uint32_t>(std::size_t(r.width()) * r.height())};
    r.resolve(p.px.data(), p.w);
    return p;
}

// A larger w means nearer, as it stands for one over the distance. The texture coordinates are
// stored multiplied by w, because u x w and w change evenly across the screen while u alone does
// not; dividing the two gives u back at a pixel.
Rasterizer::Vertex vtx(float x, float y, float w = 1, float u = 0, float v = 0, float s = 1) {
    return {x, y, w, u * w, v * w, s};
}

TEST(RasterizerTest, EdgesAreAntiAliasedAndTheInsideIsCovered) {
    Rasterizer r;
    r.begin(20, 20, 4);
    Rasterizer::Paint red;
    red.color = 0xFFFF0000;
    // A right triangle whose long edge runs across the pixels' diagonals (samples are x4).
    r.drawTriangle(vtx(0, 0), vtx(80, 0), vtx(0, 80), red, false);
    Picture p = resolve(r);
    EXPECT_EQ(p.at(2, 2), 0xFFFF0000u);
    EXPECT_EQ(p.alpha(18, 18), 0u);
    // On the diagonal the pixel is partly covered, and its colour stays premultiplied.
    std::uint32_t edge = p.at(10, 9);
    EXPECT_GT(edge >> 24, 0u);
    EXPECT_LT(edge >> 24, 255u);
    // For pure red, a premultiplied red channel equals the alpha.
    EXPECT_EQ(edge >> 16 & 0xFF, edge >> 24);
}

TEST(RasterizerTest, BackFacesAreSkippedUnlessBothFacesAreDrawn) {
    Rasterizer r;
    r.begin(10, 10, 1);
    Rasterizer::Paint p;
    r.drawTriangle(vtx(0, 0), vtx(0, 10), vtx(10, 0), p, false);  // anticlockwise on screen
    EXPECT_TRUE(r.empty());
    // The same three vertices are used again, so only the flag can explain that something is drawn
    // now.
    r.drawTriangle(vtx(0, 0), vtx(0, 10), vtx(10, 0), p, true);
    EXPECT_FALSE(r.empty());
}

TEST(RasterizerTest, TheNearerSurfaceWinsWhateverTheOrder) {
    for (bool nearFirst : {true, false}) {
        Rasterizer r;
        r.begin(8, 8, 1);
        Rasterizer::Paint nearPaint, farPaint;
        nearPaint.color = 0xFF0000FF;
        farPaint.color = 0xFFFF0000;
        auto draw = [&](float w, const Rasterizer::Paint& paint) {
            // The triangle reaches past the 8 x 8 picture on all sides, so both draws cover pixel
            // (3, 3) fully and only w decides which one is seen.
            r.drawTriangle(vtx(-1, -1, w), vtx(20, -1, w), vtx(-1, 20, w), paint, false);
        };
        if (nearFirst) {
            draw(0.5f, nearPaint);
            draw(0.25f, farPaint);
        } else {
            draw(0.25f, farPaint);
            draw(0.5f, nearPaint);
        }
        EXPECT_EQ(resolve(r).at(3, 3), 0xFF0000FFu) << nearFirst;
    }
}

TEST(RasterizerTest, TexturesFollowThePerspective) {
    // Two texels, black then white; the quad's right end is three times as far as its left.
    const std::uint32_t texels[2] = {0xFF000000, 0xFFFFFFFF};
    Rasterizer::Texture tex{texels, 2, 1, 2, false, false};
    Rasterizer::Paint paint;
    paint.texture = &tex;
    Rasterizer r;
    r.begin(100, 10, 1);
    const float wl = 1, wr = 1.0f / 3;
    auto a = vtx(0, -5, wl, 0, 0), b = vtx(100, -5, wr, 1, 0);
    // The quad goes beyond the top and bottom of the picture, so just its left-to-right change
    // matters. At a fraction t across, the coordinate is (t / 3) / (1 - 2t / 3): 0.25 at 0.5,
    // about 0.44 at 0.7 and 0.57 at 0.8, so the texel changes between the last two.
    auto c = vtx(100, 20, wr, 1, 1), d = vtx(0, 20, wl, 0, 1);
    r.drawTriangle(a, b, c, paint, true);
    r.drawTriangle(a, c, d, paint, true);
    Picture p = resolve(r);
    // Texture coordinate 0.5 lies three quarters across the screen, not half way.
    EXPECT_EQ(p.at(50, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(p.at(70, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(p.at(80, 5) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(RasterizerTest, ShadeIsInterpolatedSmoothly) {
    Rasterizer r;
    r.begin(64, 4, 1);
    Rasterizer::Paint p;
    p.color = 0xFFC0C0C0;
    // Shade runs from 0.2 on the left to 1.0 on the right. Multiplied by 0xC0 = 192, that is about
    // 42 near the left edge and 188 near the right, inside the two limits checked at the end.
    auto a = vtx(0, -1, 1, 0, 0, 0.2f), b = vtx(64, -1, 1, 0, 0, 1.0f);
    auto c = vtx(64, 8, 1, 0, 0, 1.0f), d = vtx(0, 8, 1, 0, 0, 0.2f);
    r.drawTriangle(a, b, c, p, true);
    r.drawTriangle(a, c, d, p, true);
    Picture pic = resolve(r);
    std::uint32_t last = 0;
    for (int x = 0; x < 64; x += 4) {
        std::uint32_t g = pic.at(x, 2) >> 8 & 0xFF;
        // Equal neighbours are allowed, but a drop is not, also where the two triangles meet.
        EXPECT_GE(g, last) << x;
        last = g;
    }
    EXPECT_LT(pic.at(1, 2) >> 8 & 0xFF, 0x40u);
    EXPECT_GT(pic.at(62, 2) >> 8 & 0xFF, 0xB0u);
}

TEST(RasterizerTest, UnusableVerticesDrawNothing) {
    Rasterizer r;
    r.begin(8, 8, 2);
    Rasterizer::Paint p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both faces are allowed in these calls, so a triangle is refused for its vertices and not for
    // its facing.
    r.drawTriangle(vtx(nan, 0), vtx(16, 0), vtx(0, 16), p, true);
    r.drawTriangle(vtx(0, 0), vtx(1e30f, 0), vtx(0, 16), p, true);
    r.drawTriangle(vtx(0, 0), vtx(8, 8), vtx(16, 16), p, true);  // no area
    EXPECT_TRUE(r.empty());
}

}  // namespace
}  // namespace rt
