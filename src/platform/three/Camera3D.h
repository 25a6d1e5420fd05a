#pragma once

#include "platform/three/Node3D.h"

namespace rt {

// The eye of a scene: a node that looks at its target node (along +z without one), with a
// vertical field of view and a zoom that multiplies the focal length.
class Camera3D : public Node3D {
  public:
    static std::shared_ptr<Camera3D> create(float fovDegrees = 60);

    std::shared_ptr<Node3D> target() const { return target_.lock(); }
    void setTarget(const std::shared_ptr<Node3D>& t) { target_ = t; }
    float fov() const { return fov_; }
    void setFov(float degrees);
    float zoom() const { return zoom_; }
    void setZoom(float z);
    // Nothing nearer than this is drawn.
    float nearPlane() const { return near_; }
    void setNearPlane(float d);

    // From the scene's space to the camera's: x right, y up, z the distance ahead.
    Matrix4 viewMatrix() const;
    // Pixels per scene unit at distance 1, for a view of that height.
    float focalLength(int viewHeight) const;

  protected:
    explicit Camera3D(float fov);

  private:
    std::weak_ptr<Node3D> target_;
    float fov_;
    float zoom_ = 1;
    float near_ = 1;
};

}  // namespace rt
