#pragma once

#include <memory>
#include <string>

#include "avatar3D/KVAvatar.h"
#include "platform/display/DisplayObject.h"

namespace velto {

// What the avatar editor drives of the one 3D avatar scene while it is open.
class IEditorScene {
  public:
    virtual ~IEditorScene() = default;

    // The view the editor takes into its layer, and its size.
    virtual rt::DisplayObjectPtr display() = 0;
    virtual double viewWidth() const = 0;
    virtual double viewHeight() const = 0;
    // The selected model, and the model of a sex ("M" or "F"); null before they loaded.
    virtual KVAvatarPtr avatar() = 0;
    virtual KVAvatarPtr model(const std::string& sex) = 0;

    // Back in the application object, hidden, continuous rendering stopped.
    virtual void reset() = 0;
    // Selects the model of that sex; it takes the other's placement.
    virtual void switchTo(const std::string& sex) = 0;
    virtual void randomizeAvatar(const std::string& sex, int skin, const std::string& mode) = 0;
    virtual void initAvatarBeforeRender(const std::string& json, double rotationY,
                                        double zOffset) = 0;
    virtual void loadAvatar(const std::string& json) = 0;
    // Moves the selected model up (negative) or down.
    virtual void moveAvatarY(double dy) = 0;
    virtual void setRotationY(double degrees) = 0;
    virtual double rotationY() const = 0;

    virtual void singleRender() = 0;
    virtual void doubleRender() = 0;
    virtual void setContinuousRendering(bool on) = 0;
    virtual void zoom(double delta) = 0;
};

}  // namespace velto
