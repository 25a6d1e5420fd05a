/*
 * Declares the owner of a model's animations and playing instances, which the renderer drives
 * through update. Animations are added once and looked up by name, while instances come and go
 * with each play. The model is held by a raw pointer that unloadContent clears, so code using
 * avatar() has to expect null.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "avatar3D/A3DAnimation.h"
#include "avatar3D/A3DAnimationPlay.h"
#include "platform/three/NodeController.h"
#include "utils/LoadableContent.h"

namespace velto {

class Avatar3D;

// The animations of one model; at every render it blends the playing instances into the
// node transforms.
class A3DAnimationController : public LoadableContent, public rt::NodeController {
  public:
    static std::shared_ptr<A3DAnimationController> create(Avatar3D* avatar);
    ~A3DAnimationController() override;

    Avatar3D* avatar() const { return avatar_; }
    const std::vector<A3DAnimationPtr>& animations() const { return animations_; }
    const std::vector<A3DAnimationPlayPtr>& currentPlays() const { return currentPlays_; }

    A3DAnimationPtr addAnimation(const std::string& name, const std::string& path,
                                 bool autoLoad = true,
                                 const AvatarDefinition::Options& options = {});
    A3DAnimationPtr getAnimationByName(const std::string& name) const;
    // Null when no animation has that name. Speed 0 holds the instance on its frame, which the 2D
    // capture relies on.
    A3DAnimationPlayPtr play(const std::string& name, bool loop = false, double speed = 1,
                             double fadeIn = 0);
    void stopAll(double fadeOut = 0);
    void update() override;
    // Called by an instance that starts playing.
    void addPlay(const A3DAnimationPlayPtr& play);

    // Final for this object: the model pointer is cleared and nothing here sets it again.
    void unloadContent() override;

  protected:
    explicit A3DAnimationController(Avatar3D* avatar) : avatar_(avatar) {}

  private:
    void removePlay(const A3DAnimationPlay* play);

    Avatar3D* avatar_;
    std::vector<A3DAnimationPtr> animations_;
    // Paused instances stay listed, so their held pose keeps its share in the blend.
    std::vector<A3DAnimationPlayPtr> currentPlays_;
    // One STOPPED connection per listed instance; the raw pointer serves only as a key.
    std::map<const A3DAnimationPlay*, rt::Connection> listening_;
};
using A3DAnimationControllerPtr = std::shared_ptr<A3DAnimationController>;

}  // namespace velto
