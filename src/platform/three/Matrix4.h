#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <span>
#include <utility>

namespace rt {

// A 4 x 4 transform: x right, y up, z away from the viewer; points are columns, so a matrix
// made from 16 numbers given row by row has its translation in the last column.
class Matrix4 {
  public:
    Matrix4() = default;
    explicit Matrix4(const glm::mat4& m) : m_(m) {}
    // The first 16 numbers, row by row (as COLLADA writes them); missing ones are taken from the
    // identity.
    static Matrix4 fromRows(std::span<const float> values);
    static Matrix4 translation(float x, float y, float z);
    static Matrix4 scaling(float x, float y, float z);
    // Rotations in degrees, counter-clockwise when looking down the axis towards the origin.
    static Matrix4 rotationX(float degrees);
    static Matrix4 rotationY(float degrees);
    static Matrix4 rotationZ(float degrees);

    // Element by element: t = 0 gives a, t = 1 gives b.
    static Matrix4 interpolate(const Matrix4& a, const Matrix4& b, float t);
    // Element by element, each matrix counting by its weight; the identity when the weights add
    // up to 0 or less, the matrix itself when there is one.
    static Matrix4 weightedAverage(std::span<const std::pair<const Matrix4*, float>> entries);

    // Row r, column c, both from 0.
    float at(int r, int c) const { return m_[c][r]; }
    void set(int r, int c, float v) { m_[c][r] = v; }
    float tx() const { return m_[3][0]; }
    float ty() const { return m_[3][1]; }
    float tz() const { return m_[3][2]; }
    void setTranslation(float x, float y, float z);

    Matrix4 operator*(const Matrix4& o) const { return Matrix4(m_ * o.m_); }
    bool operator==(const Matrix4& o) const { return m_ == o.m_; }
    Matrix4 inverse() const;
    float determinant() const;
    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 transformVector(const glm::vec3& v) const;
    bool isFinite() const;

    const glm::mat4& glm() const { return m_; }
    glm::mat4& glm() { return m_; }

  private:
    glm::mat4 m_{1.0f};
};

}  // namespace rt
