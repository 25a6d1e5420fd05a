/*
 * Adapts a View3D to the interface the editor works through, so that the editor's own code needs
 * no View3D type.
 */
#pragma once

#include <memory>

#include "view/editor/IEditorScene.h"

namespace velto {

// Declaring the class is enough while only a reference is held; the .cpp includes the full type.
class View3D;

// The editor's hold on the one avatar scene.
class View3DEditorScene : public IEditorScene {
  public:
    explicit View3DEditorScene(View3D& view) : view_(view) {}

    rt::DisplayObjectPtr display() override;
    double viewWidth() const override;
    double viewHeight() const override;
    KVAvatarPtr avatar() override;
    KVAvatarPtr model(const std::string& sex) override;
    void reset() override;
    void switchTo(const std::string& sex) override;
    void randomizeAvatar(const std::string& sex, int skin, const std::string& mode) override;
    void initAvatarBeforeRender(const std::string& json, double rotationY, double zOffset) override;
    void loadAvatar(const std::string& json) override;
    void moveAvatarY(double dy) override;
    void setRotationY(double degrees) override;
    double rotationY() const override;
    void singleRender() override;
    void doubleRender() override;
    void setContinuousRendering(bool on) override;
    void zoom(double delta) override;

  private:
    // Borrowed, not owned: the View3D has to outlive this object.
    View3D& view_;
};

}  // namespace velto
