/*
 * Builds, blends and applies transforms on top of glm, which stores a matrix by column: m_[3] is
 * the translation, though callers number elements by row and column. The factories return new
 * values that start from the identity, and the blends work on raw elements rather than on separate
 * rotations and scales.
 */
#include "platform/three/Matrix4.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>

#include <cmath>

namespace rt {

Matrix4 Matrix4::fromRows(std::span<const float> values) {
    Matrix4 m;
    for (std::size_t i = 0; i < 16 && i < values.size(); ++i) {
        // Value 7, for example, lands in row 1, column 3, which is the y translation.
        m.set(int(i / 4), int(i % 4), values[i]);
    }
    return m;
}

Matrix4 Matrix4::translation(float x, float y, float z) {
    Matrix4 m;
    m.setTranslation(x, y, z);
    return m;
}

Matrix4 Matrix4::scaling(float x, float y, float z) {
    return Matrix4(glm::scale(glm::mat4(1.0f), glm::vec3(x, y, z)));
}

Matrix4 Matrix4::rotationX(float degrees) {
    return Matrix4(glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(1, 0, 0)));
}

Matrix4 Matrix4::rotationY(float degrees) {
    return Matrix4(glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0, 1, 0)));
}

Matrix4 Matrix4::rotationZ(float degrees) {
    return Matrix4(glm::rotate(glm::mat4(1.0f), glm::radians(degrees), glm::vec3(0, 0, 1)));
}

Matrix4 Matrix4::interpolate(const Matrix4& a, const Matrix4& b, float t) {
    // Exact ends return the matrix itself, so rounding in the sum below cannot shift it.
    if (t == 0) {
        return a;
    }
    if (t == 1) {
        return b;
    }
    return Matrix4(a.m_ + (b.m_ - a.m_) * t);
}

Matrix4 Matrix4::weightedAverage(std::span<const std::pair<const Matrix4*, float>> entries) {
    if (entries.size() == 1 && entries[0].second > 0) {
        return *entries[0].first;
    }
    glm::mat4 sum(0.0f);
    float total = 0;
    for (const auto& [m, w] : entries) {
        // A weight of 0 or less is left out of both sums: weights 1, 3 and -2 count as 1/4, 3/4
        // and nothing.
        if (w > 0) {
            sum += m->m_ * w;
            total += w;
        }
    }
    if (total <= 0) {
        return {};
    }
    return Matrix4(sum / total);
}

void Matrix4::setTranslation(float x, float y, float z) {
    m_[3][0] = x;
    m_[3][1] = y;
    m_[3][2] = z;
}

Matrix4 Matrix4::inverse() const {
    return Matrix4(glm::inverse(m_));
}

float Matrix4::determinant() const {
    // Taken from the upper-left 3 x 3 part, so the translation plays no part.
    return glm::determinant(glm::mat3(m_));
}

glm::vec3 Matrix4::transformPoint(const glm::vec3& p) const {
    return glm::vec3(m_ * glm::vec4(p, 1.0f));
}

glm::vec3 Matrix4::transformVector(const glm::vec3& v) const {
    // The fourth coordinate 0 cancels the translation, as suits a direction.
    return glm::vec3(m_ * glm::vec4(v, 0.0f));
}

bool Matrix4::isFinite() const {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            if (!std::isfinite(m_[c][r])) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace rt
