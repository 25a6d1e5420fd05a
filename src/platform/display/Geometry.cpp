/*
 * Does the longer matrix work for the affine and projective transforms: gradient boxes, bounds of
 * transformed rectangles, composition and inversion. Results are returned by value and no state is
 * shared.
 */
#include "platform/display/Geometry.h"

namespace rt {

Matrix Matrix::createGradientBox(double width, double height, double rotationRadians, double tx,
                                 double ty) {
    double cs = std::cos(rotationRadians), sn = std::sin(rotationRadians);
    // Scales the gradient square's side of 1638.4 to the box. For width 163.84, sx is 0.1, so
    // without rotation x = -819.2 lands on -81.92 + tx + 81.92 = tx, the left edge.
    double sx = width / 1638.4, sy = height / 1638.4;
    return {cs * sx, sn * sx, -sn * sy, cs * sy, tx + width / 2, ty + height / 2};
}

Rect Matrix::transformRect(const Rect& r) const {
    // Rotation, skew or mirroring can make any corner the outermost, so all four are transformed
    // before the extremes are taken.
    Point p[4] = {transform({r.x, r.y}), transform({r.right(), r.y}), transform({r.x, r.bottom()}),
                  transform({r.right(), r.bottom()})};
    double l = p[0].x, t = p[0].y, rr = p[0].x, b = p[0].y;
    for (auto& q : p) {
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        rr = std::max(rr, q.x);
        b = std::max(b, q.y);
    }
    return {l, t, rr - l, b - t};
}

Matrix3 Matrix3::then(const Matrix3& o) const {
    // Applying this first, then o: o * this.
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) {
                s += o.m[i * 3 + k] * m[k * 3 + j];
            }
            r.m[i * 3 + j] = s;
        }
    }
    return r;
}

Matrix3 Matrix3::inverted() const {
    const double* a = m;
    // Cofactors of the first row: they give the determinant and, once divided by it, the first
    // column of the inverse.
    double c00 = a[4] * a[8] - a[5] * a[7];
    double c01 = a[5] * a[6] - a[3] * a[8];
    double c02 = a[3] * a[7] - a[4] * a[6];
    double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    if (det == 0) {
        // With no inverse to give, the result sends every point to (0, 0): its x and y rows are
        // zero and w stays 1.
        return Matrix3{{0, 0, 0, 0, 0, 0, 0, 0, 1}};
    }
    double id = 1 / det;
    Matrix3 r;
    r.m[0] = c00 * id;
    r.m[1] = (a[2] * a[7] - a[1] * a[8]) * id;
    r.m[2] = (a[1] * a[5] - a[2] * a[4]) * id;
    r.m[3] = c01 * id;
    r.m[4] = (a[0] * a[8] - a[2] * a[6]) * id;
    r.m[5] = (a[2] * a[3] - a[0] * a[5]) * id;
    r.m[6] = c02 * id;
    r.m[7] = (a[1] * a[6] - a[0] * a[7]) * id;
    r.m[8] = (a[0] * a[4] - a[1] * a[3]) * id;
    return r;
}

Rect Matrix3::transformRect(const Rect& r) const {
    // Here transform divides by w, so these are the corners in perspective. They bound the whole
    // shape as long as w keeps one sign across r.
    Point p[4] = {transform({r.x, r.y}), transform({r.right(), r.y}), transform({r.x, r.bottom()}),
                  transform({r.right(), r.bottom()})};
    double l = p[0].x, t = p[0].y, rr = p[0].x, b = p[0].y;
    for (auto& q : p) {
        l = std::min(l, q.x);
        t = std::min(t, q.y);
        rr = std::max(rr, q.x);
        b = std::max(b, q.y);
    }
    return {l, t, rr - l, b - t};
}

}  // namespace rt
