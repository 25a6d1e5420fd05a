/*
 * These tests fix the conventions of the matrix: numbers come row by row, the translation sits in
 * the last column, and a product applies its right-hand factor to a point first. They also cover
 * blending, both between two matrices and as a weighted average, and the inverse, the determinant
 * and the check for finite elements. Results of rounded arithmetic go through a helper that
 * compares element by element within a tolerance.
 */
#include "platform/three/Matrix4.h"

#include <gtest/gtest.h>

#include <vector>

namespace rt {
namespace {

void expectNear(const Matrix4& a, const Matrix4& b, float eps = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(a.at(r, c), b.at(r, c), eps) << "row " << r << " column " << c;
        }
    }
}

TEST(Matrix4Test, SixteenNumbersRowByRowPutTheTranslationInTheLastColumn) {
    const float rows[16] = {1, 0, 0, 5, 0, 1, 0, -2, 0, 0, 1, 7, 0, 0, 0, 1};
    Matrix4 m = Matrix4::fromRows(rows);
    EXPECT_FLOAT_EQ(m.tx(), 5);
    EXPECT_FLOAT_EQ(m.ty(), -2);
    EXPECT_FLOAT_EQ(m.tz(), 7);
    // The translation is added to the point: (1, 1, 1) + (5, -2, 7) = (6, -1, 8).
    glm::vec3 p = m.transformPoint({1, 1, 1});
    EXPECT_FLOAT_EQ(p.x, 6);
    EXPECT_FLOAT_EQ(p.y, -1);
    EXPECT_FLOAT_EQ(p.z, 8);
    // Fewer than 16 numbers keep the identity's for the rest.
    const float few[2] = {2, 3};
    Matrix4 f = Matrix4::fromRows(few);
    EXPECT_FLOAT_EQ(f.at(0, 0), 2);
    EXPECT_FLOAT_EQ(f.at(0, 1), 3);
    EXPECT_FLOAT_EQ(f.at(3, 3), 1);
}

TEST(Matrix4Test, InterpolationKeepsItsEndsAndMovesElementByElement) {
    Matrix4 a = Matrix4::translation(0, 10, 0) * Matrix4::rotationY(30);
    Matrix4 b = Matrix4::translation(10, 0, -4) * Matrix4::scaling(2, 2, 2);
    // The ends are compared exactly, without a tolerance, so rounding in a + (b - a) * t must not
    // show at t = 1.
    EXPECT_EQ(Matrix4::interpolate(a, b, 0), a);
    EXPECT_EQ(Matrix4::interpolate(a, b, 1), b);
    Matrix4 mid = Matrix4::interpolate(a, b, 0.25f);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Elements are blended as plain numbers, not as angles: the x translation goes from 0
            // to 10 and is 2.5 at a quarter, the y translation goes from 10 to 0 and is 7.5.
            EXPECT_NEAR(mid.at(r, c), a.at(r, c) + (b.at(r, c) - a.at(r, c)) * 0.25f, 1e-5f);
        }
    }
}

TEST(Matrix4Test, WeightedAverageCountsEachMatrixByItsWeight) {
    Matrix4 a = Matrix4::translation(0, 0, 0);
    Matrix4 b = Matrix4::translation(8, 4, 0);
    Matrix4 c = Matrix4::rotationZ(90);
    struct Case {
        // The entries point at the matrices above, which must live as long as the table.
        std::vector<std::pair<const Matrix4*, float>> entries;
        Matrix4 expected;
    };
    // The sum is divided by the total weight, so for 1:3 the x translation is (0 x 1 + 8 x 3) / 4
    // = 6. A total of zero cannot be divided by and gives the identity.
    const Case cases[] = {
        {{{&c, 0.01f}}, c},                                   // one matrix is itself
        {{{&a, 1}, {&b, 3}}, Matrix4::translation(6, 3, 0)},  // 1:3
        {{{&a, 0.5f}, {&b, 0.5f}}, Matrix4::translation(4, 2, 0)},
        {{{&b, 0}, {&c, 0}}, Matrix4()},  // no weight: identity
        {{{&b, 2}, {&c, 0}}, b},          // a zero weight counts nothing
        {{}, Matrix4()},
    };
    for (const auto& k : cases) {
        expectNear(Matrix4::weightedAverage(k.entries), k.expected);
    }
}

TEST(Matrix4Test, RotationsTurnAboutTheirAxisAndInvert) {
    Matrix4 r = Matrix4::rotationY(90);
    glm::vec3 p = r.transformPoint({1, 0, 0});
    EXPECT_NEAR(p.x, 0, 1e-6);
    // Taking the absolute value leaves the direction of the turn open; only the quarter turn
    // itself is checked.
    EXPECT_NEAR(std::abs(p.z), 1, 1e-6);
    Matrix4 m = Matrix4::translation(3, 4, 5) * Matrix4::rotationX(40) * Matrix4::scaling(2, 1, 1);
    expectNear(m * m.inverse(), Matrix4());
    EXPECT_NEAR(Matrix4::scaling(-1, 1, 1).determinant(), -1, 1e-6);
    EXPECT_TRUE(m.isFinite());
    Matrix4 bad;
    // One NaN among the sixteen elements is enough to make the matrix not finite.
    bad.set(1, 2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(bad.isFinite());
}

}  // namespace
}  // namespace rt
