/*
 * Checks the box blur of a byte plane against a slow version that follows the definition directly.
 * Each case fills a plane with repeatable noise, blurs one copy with boxBlurPlane and another with
 * plainBlur, and asks for equal samples. The radii include 0 in one direction and windows wider
 * than the plane.
 */
#include "platform/render/FilterEffects.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace rt {
namespace {

// The box blur spelled out: each output sample is the rounded mean of the 2r+1 samples
// around it (nothing beyond the edges), rows then columns, pass after pass.
std::vector<unsigned char> plainBlur(std::vector<unsigned char> p, int w, int h, int rx, int ry,
                                     int passes) {
    // Blurs one line in place. The input is copied first, because at(i) overwrites samples that
    // later windows still need.
    auto line = [&](int n, int r, auto at) {
        std::vector<int> in(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < n; ++i) {
            in[std::size_t(i)] = at(i);
        }
        for (int i = 0; i < n; ++i) {
            int sum = 0;
            for (int k = i - r; k <= i + r; ++k) {
                sum += k >= 0 && k < n ? in[std::size_t(k)] : 0;
            }
            // Adding half the divisor rounds to nearest: with r = 1, a sum of 5 gives (5 + 1) / 3
            // = 2. The divisor stays 2r + 1 at the edges, so a row of 255 begins with (510 + 1) /
            // 3 = 170.
            at(i) = static_cast<unsigned char>((sum + (2 * r + 1) / 2) / (2 * r + 1));
        }
    };
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; rx > 0 && y < h; ++y) {
            line(w, rx, [&](int x) -> unsigned char& { return p[std::size_t(y * w + x)]; });
        }
        for (int x = 0; ry > 0 && x < w; ++x) {
            line(h, ry, [&](int y) -> unsigned char& { return p[std::size_t(y * w + x)]; });
        }
    }
    return p;
}

TEST(FilterEffects, TheBoxBlurIsTheMeanOfItsWindow) {
    struct Case {
        int w, h, rx, ry, passes;
    };
    const Case cases[] = {{17, 9, 1, 1, 1},  {40, 30, 6, 6, 2}, {33, 21, 0, 4, 3},
                          {25, 40, 9, 0, 1}, {5, 5, 12, 12, 2}, {64, 48, 3, 7, 3}};
    for (const Case& c : cases) {
        std::vector<unsigned char> plane(std::size_t(c.w * c.h));
        std::uint32_t seed = 12345;
        for (auto& v : plane) {
            seed = seed * 1103515245 + 12345;
            v = static_cast<unsigned char>(seed >> 24);
        }
        // A stride wider than the row: what lies past the row is not part of it.
        int stride = c.w + 3;
        // The filler 0xAB marks the 3 spare bytes of each row; the first of them is checked
        // afterwards.
        std::vector<unsigned char> strided(std::size_t(stride * c.h), 0xAB);
        for (int y = 0; y < c.h; ++y) {
            std::copy_n(plane.begin() + y * c.w, c.w, strided.begin() + y * stride);
        }
        boxBlurPlane(strided.data(), c.w, c.h, stride, c.rx, c.ry, c.passes);
        auto want = plainBlur(plane, c.w, c.h, c.rx, c.ry, c.passes);
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                ASSERT_EQ(int(strided[std::size_t(y * stride + x)]),
                          int(want[std::size_t(y * c.w + x)]))
                    << c.w << "x" << c.h << " r " << c.rx << "," << c.ry << " at " << x << "," << y;
            }
            EXPECT_EQ(strided[std::size_t(y * stride + c.w)], 0xAB);
        }
    }
}

}  // namespace
}  // namespace rt
