/*
 * Works through a list of 2D animations one at a time, then shows a chosen one as its child.
 * loadContent starts captureNext, which listens to a single animation; onAnimationEvent steps
 * capturing_ forward when that one ends or fails and calls captureNext again until the list is
 * done. complete_ means that the run is over, even if it failed, and blocks another run. released_
 * is final: after it, adding and loading do nothing.
 */
#include "avatar3D/Avatar2D.h"

#include "utils/Log.h"

namespace velto {

std::shared_ptr<Avatar2D> Avatar2D::create(Avatar3DPtr model, std::string name) {
    return std::shared_ptr<Avatar2D>(new Avatar2D(std::move(model), std::move(name)));
}

Avatar2D::Avatar2D(Avatar3DPtr model, std::string name) : model_(std::move(model)) {
    setName(std::move(name));
}

Avatar2D::~Avatar2D() {
    listening_.disconnect();
}

A3DAnimation2DPtr Avatar2D::addAnimation(const std::string& name3d, int sizeX, int sizeY,
                                         double scale, double cut, double precision,
                                         const std::string& name2d,
                                         std::function<void()> beforeFct) {
    // An avatar made without a model can only take ready-made animations through the other
    // overload.
    if (!model_ || released_) {
        return nullptr;
    }
    auto animation = model_->animController()->getAnimationByName(name3d);
    if (!animation) {
        return nullptr;
    }
    auto made = animation->createAnimation2D(sizeX, sizeY, scale, cut, precision, name2d,
                                             std::move(beforeFct));
    addAnimation(made);
    return made;
}

void Avatar2D::addAnimation(const A3DAnimation2DPtr& animation) {
    if (!animation || released_) {
        return;
    }
    animation->setAvatar(this);
    animations_.push_back(animation);
}

void Avatar2D::loadContent() {
    if (released_ || loading_ || complete_) {
        return;
    }
    loading_ = true;
    capturing_ = 0;
    captureNext();
}

void Avatar2D::captureNext() {
    // The size is read anew on each pass, so an animation appended during the run still gets its
    // turn.
    while (capturing_ < animations_.size()) {
        auto& animation = animations_[capturing_];
        // Connected before loadContent, so that events sent during that call are heard too.
        listening_ =
            animation->loadingEvent().add([this](const LoadingEvent& e) { onAnimationEvent(e); });
        animation->loadContent();
        // Once started, the animation's own events carry the run on; one that did not start is
        // passed over without raising captured_.
        if (animation->started()) {
            return;
        }
        listening_.disconnect();
        ++capturing_;
    }
    loading_ = false;
    complete_ = true;
    progress_ = 1;
    // One success among several failures still counts as complete. An empty list does too, as it
    // had nothing to fail.
    if (captured_ == 0 && !animations_.empty()) {
        loadingEvent_.dispatch(
            LoadingEvent(LoadingEvent::LOADING_ERROR, nullptr, "LOADING_ERROR: " + toString()));
        return;
    }
    loadingEvent_.dispatch(LoadingEvent(LoadingEvent::LOADING_COMPLETE));
}

void Avatar2D::computeProgress() {
    if (animations_.empty()) {
        progress_ = 1;
        return;
    }
    double sum = 0;
    for (std::size_t i = 0; i < animations_.size(); ++i) {
        // Animations behind the index count as 1 whether captured or failed. With four animations,
        // the second one half done, the sum is 1.5 and the progress 0.375.
        sum += i < capturing_ ? 1 : (i == capturing_ ? animations_[i]->loadingProgress() : 0);
    }
    progress_ = sum / double(animations_.size());
}

void Avatar2D::onAnimationEvent(const LoadingEvent& e) {
    // A listener may drop the last outside reference during a dispatch; this one keeps the object
    // alive until the method returns.
    auto keep = std::static_pointer_cast<Avatar2D>(shared_from_this());
    if (e.type() == LoadingEvent::LOADING_PROGRESS) {
        computeProgress();
        loadingEvent_.dispatch(LoadingEvent(LoadingEvent::LOADING_PROGRESS));
        return;
    }
    if (e.type() == LoadingEvent::LOADING_ERROR) {
        // A failure is logged and skipped, so the remaining animations still get captured.
        Log::error("[Avatar2D::onLoadingError]", e.error());
    } else {
        ++captured_;
    }
    listening_.disconnect();
    ++capturing_;
    // The progress counts the next animation as not started, though it stores its first frame
    // before the event goes out.
    computeProgress();
    const double progress = progress_;
    captureNext();
    // captureNext may have finished the run and sent its closing event, or a listener may have
    // unloaded the avatar; no progress may follow either.
    if (!released_ && !complete_) {
        progress_ = progress;
        loadingEvent_.dispatch(LoadingEvent(LoadingEvent::LOADING_PROGRESS));
    }
}

A3DAnimation2DPtr Avatar2D::play(const std::string& name, bool loop, double speed) {
    auto animation = getAnimationByName(name);
    // Having started with at least one frame is enough, so an animation can be played before its
    // capture is finished.
    if (!animation || !animation->started() || animation->totalFrames() == 0) {
        return nullptr;
    }
    if (current_ && current_->isPlaying()) {
        current_->stop();
    }
    // Replaying the animation already shown keeps the child in place and only restarts it.
    if (current_ != animation) {
        if (current_) {
            removeChild(current_);
        }
        addChild(animation);
    }
    current_ = animation;
    current_->play(loop, speed);
    return current_;
}

// Does nothing when no animation is playing, so the owner may call it on every frame regardless.
void Avatar2D::update() {
    if (current_ && current_->isPlaying()) {
        current_->update();
    }
}

A3DAnimation2DPtr Avatar2D::getAnimationByName(const std::string& name) const {
    for (const auto& a : animations_) {
        if (a->name2d() == name) {
            return a;
        }
    }
    return nullptr;
}

void Avatar2D::unloadContent() {
    if (released_) {
        return;
    }
    // Set before anything is freed, so that calls made during the teardown return early, and a
    // second unload does not dispatch unloaded_ again.
    released_ = true;
    listening_.disconnect();
    for (auto& a : animations_) {
        a->dispose();
    }
    animations_.clear();
    current_.reset();
    model_.reset();
    progress_ = 0;
    loading_ = false;
    // A listener of unloaded_ may let go of the avatar, which has to last until the dispatch
    // returns.
    auto keep = std::static_pointer_cast<Avatar2D>(shared_from_this());
    unloaded_.dispatch();
}

std::string Avatar2D::toString() const {
    return "[Avatar2D name=\"" + name() + "\"]";
}

}  // namespace velto
