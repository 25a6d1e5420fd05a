#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/display/Sprite.h"

namespace velto {

// A player's avatar drawn into 2D frames, one animation per name ("wait", "emotion_happy" ...).
// A released avatar keeps nothing and accepts nothing more from its renderer.
class Avatar2D : public rt::Sprite {
  public:
    static std::shared_ptr<Avatar2D> create();

    // Shows the animation of that name; false, and nothing changes, when there is none yet.
    bool play(const std::string& name, bool loop = false, double speed = 1);
    const std::string& currentAnimation() const { return current_; }
    // Advances the animation shown by one display frame.
    void update() {}
    void unloadContent();
    bool released() const { return released_; }

    // For the renderer: the frames of one animation, replacing earlier ones of that name.
    void setAnimation(const std::string& name, const rt::DisplayObjectPtr& frames);
    bool hasAnimation(const std::string& name) const { return animations_.count(name) != 0; }

  protected:
    Avatar2D() = default;

  private:
    std::map<std::string, rt::DisplayObjectPtr> animations_;
    std::string current_;
    bool released_ = false;
};

}  // namespace velto
