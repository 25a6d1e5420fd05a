#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "avatar3D/A3DAnimation2D.h"
#include "avatar3D/Avatar3D.h"
#include "platform/core/Signal.h"
#include "platform/display/Sprite.h"
#include "utils/events/LoadingEvent.h"

namespace velto {

// What a place that shows a player holds instead of a 3D avatar: 2D animations captured from
// one avatar model, one after the other, then played from their stored frames. Loading it is
// capturing it; its loading events carry no content (a display object is no shared loadable).
class Avatar2D : public rt::Sprite {
  public:
    // `model` may be null: the animations then come ready-made (addAnimation of one).
    static std::shared_ptr<Avatar2D> create(Avatar3DPtr model = nullptr, std::string name = "");
    ~Avatar2D() override;

    // The model's 3D animation of that name captured under the 2D name; null, and nothing
    // added, when the model lacks it.
    A3DAnimation2DPtr addAnimation(const std::string& name3d, int sizeX = 800, int sizeY = 600,
                                   double scale = 1, double cut = 1, double precision = 1,
                                   const std::string& name2d = "",
                                   std::function<void()> beforeFct = {});
    // Appends a 2D animation made elsewhere.
    void addAnimation(const A3DAnimation2DPtr& animation);
    // Captures every 2D animation in the order added; nothing once unloaded.
    void loadContent();
    // The animation started, or null when there is none of that name or its capture has not
    // begun.
    A3DAnimation2DPtr play(const std::string& name, bool loop = false, double speed = 1);
    // Advances the animation shown; the owner calls it once per display frame.
    void update();
    A3DAnimation2DPtr getAnimationByName(const std::string& name) const;
    // Stops capture and frees every frame; nothing is heard from it afterwards.
    void unloadContent();

    const Avatar3DPtr& avatar3D() const { return model_; }
    const std::vector<A3DAnimation2DPtr>& animations() const { return animations_; }
    const A3DAnimation2DPtr& currentAnimation() const { return current_; }
    double loadingProgress() const { return progress_; }
    bool isPlaying() const { return current_ && current_->isPlaying(); }
    bool isComplete() const { return complete_; }
    bool released() const { return released_; }
    std::string toString() const;

    // LOADING_PROGRESS, LOADING_COMPLETE, and LOADING_ERROR when no animation could be
    // captured at all.
    rt::Signal<const LoadingEvent&>& loadingEvent() { return loadingEvent_; }
    // For the render queue: the avatar was unloaded, so its request is over.
    rt::Signal<>& unloaded() { return unloaded_; }

  protected:
    Avatar2D(Avatar3DPtr model, std::string name);

  private:
    void captureNext();
    void onAnimationEvent(const LoadingEvent& e);
    void computeProgress();

    Avatar3DPtr model_;
    std::vector<A3DAnimation2DPtr> animations_;
    A3DAnimation2DPtr current_;
    std::size_t capturing_ = 0;  // index of the 2D animation capturing
    bool loading_ = false, complete_ = false, released_ = false;
    int captured_ = 0;
    double progress_ = 0;
    rt::Connection listening_;
    rt::Signal<const LoadingEvent&> loadingEvent_;
    rt::Signal<> unloaded_;
};
using Avatar2DPtr = std::shared_ptr<Avatar2D>;

}  // namespace velto
