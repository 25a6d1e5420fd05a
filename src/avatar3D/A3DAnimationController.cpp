/*
 * Keeps a model's animations and its playing instances, and turns their poses into bone
 * transforms. play creates an instance, which registers itself through addPlay; its STOPPED event
 * takes it out again through removePlay. update advances the registered instances, gathers their
 * matrices by node name and writes one transform per bone. Since events can change currentPlays_
 * in the middle of a loop, the loops that stop or advance instances run over a copy.
 */
#include "avatar3D/A3DAnimationController.h"

#include <algorithm>
#include <utility>

#include "avatar3D/Avatar3D.h"
#include "utils/events/AnimationEvent.h"

namespace velto {

std::shared_ptr<A3DAnimationController> A3DAnimationController::create(Avatar3D* avatar) {
    return std::shared_ptr<A3DAnimationController>(new A3DAnimationController(avatar));
}

A3DAnimationController::~A3DAnimationController() {
    // The listeners capture a raw this, and an instance held elsewhere can outlive the controller.
    for (auto& [p, c] : listening_) {
        c.disconnect();
    }
}

A3DAnimationPtr A3DAnimationController::addAnimation(const std::string& name,
                                                     const std::string& path, bool autoLoad,
                                                     const AvatarDefinition::Options& options) {
    // The animation keeps this pointer, and its instances use it to find the controller they
    // register with.
    auto a = A3DAnimation::create(name, path, this, options);
    animations_.push_back(a);
    if (autoLoad) {
        a->loadContent();
    }
    return a;
}

A3DAnimationPtr A3DAnimationController::getAnimationByName(const std::string& name) const {
    if (name.empty()) {
        return nullptr;
    }
    // With duplicate names the first one added wins.
    for (const auto& a : animations_) {
        if (a->name() == name) {
            return a;
        }
    }
    return nullptr;
}

A3DAnimationPlayPtr A3DAnimationController::play(const std::string& name, bool loop, double speed,
                                                 double fadeIn) {
    auto a = getAnimationByName(name);
    if (!a) {
        return nullptr;
    }
    auto p = A3DAnimationPlay::create(a);
    // Registers p here through addPlay, so the caller may drop the returned pointer and the
    // animation still plays.
    p->play(loop, speed, fadeIn);
    return p;
}

void A3DAnimationController::addPlay(const A3DAnimationPlayPtr& play) {
    currentPlays_.push_back(play);
    auto* raw = play.get();
    // An instance played again replaces its old listener, so one STOPPED isn't handled twice.
    listening_[raw].disconnect();
    listening_[raw] = play->animationEvent().add([this, raw](const AnimationEvent& e) {
        if (e.type() == AnimationEvent::STOPPED) {
            removePlay(raw);
        }
    });
}

void A3DAnimationController::removePlay(const A3DAnimationPlay* play) {
    auto it = std::find_if(currentPlays_.begin(), currentPlays_.end(),
                           [play](const A3DAnimationPlayPtr& p) { return p.get() == play; });
    if (it != currentPlays_.end()) {
        // Holds the instance until it is out of the list, as that entry may be the last reference.
        auto keep = *it;
        currentPlays_.erase(it);
    }
    if (auto l = listening_.find(play); l != listening_.end()) {
        l->second.disconnect();
        listening_.erase(l);
    }
}

void A3DAnimationController::stopAll(double fadeOut) {
    // stop can send STOPPED at once, and removePlay then erases from currentPlays_.
    auto plays = currentPlays_;
    for (const auto& p : plays) {
        p->stop(fadeOut);
    }
    for (auto& [p, c] : listening_) {
        c.disconnect();
    }
    listening_.clear();
    currentPlays_.clear();
}

void A3DAnimationController::update() {
    // The lists point into each instance's own output map, so a pose must stay untouched until the
    // averaging below.
    std::map<std::string, std::vector<std::pair<const rt::Matrix4*, float>>, std::less<>> lists;
    auto plays = currentPlays_;
    for (const auto& p : plays) {
        auto listed = [&] {
            return std::find(currentPlays_.begin(), currentPlays_.end(), p) != currentPlays_.end();
        };
        // A listener run by an earlier instance may have stopped this one.
        if (!listed()) {
            continue;
        }
        p->update();
        // Tested again after update: an instance that just ran past its end has removed itself,
        // and its last pose is left out of this render.
        if (listed() && p->strength() > 0) {
            for (const auto& [node, m] : p->outputTransforms()) {
                lists[node].emplace_back(&m, float(p->strength()));
            }
        }
    }
    if (!avatar_) {
        return;
    }
    const auto& defaults = avatar_->defaultTransform();
    for (const auto& [name, node] : avatar_->bones()) {
        auto it = lists.find(name);
        if (it != lists.end()) {
            // A new matrix for each bone, so the shared defaults are never written to.
            node->setTransformRef(
                std::make_shared<rt::Matrix4>(rt::Matrix4::weightedAverage(it->second)));
        } else if (auto d = defaults.find(name); d != defaults.end()) {
            // Returns a bone to rest once nothing drives it; without this it would freeze in its
            // last pose.
            node->setTransformRef(d->second);
        }
    }
}

void A3DAnimationController::unloadContent() {
    stopAll();
    animations_.clear();
    avatar_ = nullptr;
}

}  // namespace velto
