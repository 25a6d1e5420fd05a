#include "avatar3D/Avatar2D.h"

namespace velto {

std::shared_ptr<Avatar2D> Avatar2D::create() {
    return std::shared_ptr<Avatar2D>(new Avatar2D());
}

bool Avatar2D::play(const std::string& name, bool, double) {
    auto found = animations_.find(name);
    if (released_ || found == animations_.end()) {
        return false;
    }
    // Several names may share one set of frames: hide them all before showing the one asked.
    for (const auto& [other, frames] : animations_) {
        frames->setVisible(false);
    }
    found->second->setVisible(true);
    current_ = name;
    return true;
}

void Avatar2D::setAnimation(const std::string& name, const rt::DisplayObjectPtr& frames) {
    if (released_ || !frames) {
        return;
    }
    auto found = animations_.find(name);
    if (found != animations_.end() && found->second != frames) {
        removeChild(found->second);
    }
    animations_[name] = frames;
    if (frames->parent() != this) {
        addChild(frames);
    }
    frames->setVisible(name == current_ || (!current_.empty() && frames == animations_[current_]));
}

void Avatar2D::unloadContent() {
    released_ = true;
    animations_.clear();
    current_.clear();
    removeChildren();
}

}  // namespace velto
