/*
 * Works out the left-handed view matrix and the focal length that together take scene space to
 * pixels. Both are computed afresh at each call from the stored settings and, for the view, the
 * node transforms. The setters ignore non-finite input, so a bad number leaves the last good value
 * in place.
 */
#include "platform/three/Camera3D.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace rt {

std::shared_ptr<Camera3D> Camera3D::create(float fovDegrees) {
    return std::shared_ptr<Camera3D>(new Camera3D(fovDegrees));
}

Camera3D::Camera3D(float fov) : Node3D("camera"), fov_(std::clamp(fov, 1.0f, 170.0f)) {}

void Camera3D::setFov(float degrees) {
    if (std::isfinite(degrees)) {
        fov_ = std::clamp(degrees, 1.0f, 170.0f);
    }
}

void Camera3D::setZoom(float z) {
    if (std::isfinite(z) && z > 0) {
        zoom_ = z;
    }
}

void Camera3D::setNearPlane(float d) {
    if (std::isfinite(d) && d > 0) {
        near_ = d;
    }
}

Matrix4 Camera3D::viewMatrix() const {
    Matrix4 world = worldTransform();
    glm::vec3 eye = world.transformPoint({0, 0, 0});
    glm::vec3 forward = world.transformVector({0, 0, 1});
    if (auto t = target()) {
        glm::vec3 to = t->worldTransform().transformPoint({0, 0, 0}) - eye;
        // A target at the eye itself gives no direction, so the node's own +z stays in use.
        if (glm::length(to) > 1e-6f) {
            forward = to;
        }
    }
    if (glm::length(forward) < 1e-6f) {
        forward = {0, 0, 1};
    }
    forward = glm::normalize(forward);
    glm::vec3 up(0, 1, 0);
    // Looking straight up or down makes up parallel to forward and their cross product zero. With
    // forward (0, 1, 0), the other axis gives right (1, 0, 0).
    if (std::fabs(glm::dot(up, forward)) > 0.999f) {
        up = {0, 0, -1};
    }
    // Left-handed: right = up x forward.
    glm::vec3 right = glm::normalize(glm::cross(up, forward));
    up = glm::cross(forward, right);
    Matrix4 v;
    for (int c = 0; c < 3; ++c) {
        v.set(0, c, right[c]);
        v.set(1, c, up[c]);
        v.set(2, c, forward[c]);
    }
    v.set(0, 3, -glm::dot(right, eye));
    v.set(1, 3, -glm::dot(up, eye));
    v.set(2, 3, -glm::dot(forward, eye));
    return v;
}

float Camera3D::focalLength(int viewHeight) const {
    // fov_ * pi / 360 is half the angle in radians: 90 degrees, height 600 and zoom 1 give 300 /
    // tan(45 degrees) = 300.
    return zoom_ * float(viewHeight) * 0.5f / std::tan(fov_ * 3.14159265f / 360.0f);
}

}  // namespace rt
