#pragma once

#include <algorithm>
#include <cmath>

namespace rt {

struct Point {
    double x = 0;
    double y = 0;
};

// An axis-aligned rectangle; a zero width or height makes it empty.
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(double px, double py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    // The smallest rectangle holding both; an empty side is ignored.
    Rect united(const Rect& o) const {
        if (o.isEmpty()) {
            return *this;
        }
        if (isEmpty()) {
            return o;
        }
        double l = std::min(x, o.x), t = std::min(y, o.y);
        double r = std::max(right(), o.right()), b = std::max(bottom(), o.bottom());
        return {l, t, r - l, b - t};
    }
    Rect intersected(const Rect& o) const {
        double l = std::max(x, o.x), t = std::max(y, o.y);
        double r = std::min(right(), o.right()), b = std::min(bottom(), o.bottom());
        if (r <= l || b <= t) {
            return {};
        }
        return {l, t, r - l, b - t};
    }
    Rect inflated(double dx, double dy) const {
        return {x - dx, y - dy, width + 2 * dx, height + 2 * dy};
    }
    bool operator==(const Rect&) const = default;
};

// A 2D affine transform in the runtime's naming: x' = a x + c y + tx, y' = b x + d y + ty.
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Matrix scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Matrix rotationDegrees(double deg) {
        double r = deg * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // The gradient box of the drawing API: maps the gradient square (-819.2..819.2) onto the box.
    static Matrix createGradientBox(double width, double height, double rotationRadians = 0,
                                    double tx = 0, double ty = 0);

    Point transform(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Point transformVector(Point p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
    // This transform followed by `then`.
    Matrix then(const Matrix& m) const {
        return {a * m.a + b * m.c, a * m.b + b * m.d,          c * m.a + d * m.c,
                c * m.b + d * m.d, tx * m.a + ty * m.c + m.tx, tx * m.b + ty * m.d + m.ty};
    }
    double determinant() const { return a * d - b * c; }
    Matrix inverted() const {
        double det = determinant();
        if (det == 0) {
            return {0, 0, 0, 0, -tx, -ty};
        }
        double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    // The bounds of a transformed rectangle.
    Rect transformRect(const Rect& r) const;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    bool operator==(const Matrix&) const = default;
};

// A 3x3 projective transform (row-major, column vectors), for objects shown in perspective.
struct Matrix3 {
    double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    static Matrix3 fromAffine(const Matrix& a) {
        return {{a.a, a.c, a.tx, a.b, a.d, a.ty, 0, 0, 1}};
    }
    Point transform(Point p) const {
        double w = m[6] * p.x + m[7] * p.y + m[8];
        if (w == 0) {
            w = 1e-12;
        }
        return {(m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w};
    }
    // This transform followed by `then`.
    Matrix3 then(const Matrix3& o) const;
    Matrix3 inverted() const;
    bool isAffine() const { return m[6] == 0 && m[7] == 0 && m[8] == 1; }
    Matrix toAffine() const { return {m[0], m[3], m[1], m[4], m[2], m[5]}; }
    Rect transformRect(const Rect& r) const;
};

}  // namespace rt
