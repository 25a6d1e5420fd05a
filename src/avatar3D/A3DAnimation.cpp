/*
 * Loads an animation's channels from its COLLADA file and hands the animation to a 2D capture on
 * request. loadContent asks AssetManager for the path; on arrival read turns the text into
 * channels_, and after that progress 1 and LOADING_COMPLETE go out. loading_ marks the request in
 * flight, and the callbacks do nothing once it is false. An instance must be owned by a
 * shared_ptr, since both loading and capture call shared_from_this.
 */
#include "avatar3D/A3DAnimation.h"

#include "avatar3D/A3DAnimation2D.h"
#include "platform/three/ColladaAnimationFile.h"
#include "platform/three/PropertyText.h"
#include "utils/Asset.h"
#include "utils/AssetManager.h"
#include "utils/Log.h"

namespace velto {

std::shared_ptr<A3DAnimation> A3DAnimation::create(std::string name, std::string path,
                                                   A3DAnimationController* controller,
                                                   const AvatarDefinition::Options& options) {
    auto a = std::shared_ptr<A3DAnimation>(
        new A3DAnimation(std::move(name), std::move(path), controller));
    // Other keys, text that is no number and values outside 0 to 100000 leave the defaults in
    // place. The range test precedes the cast, so int(v) is defined; 29.97 is stored as 29.
    for (const auto& [key, value] : options) {
        double v = 0;
        if ((key == "frameRate" || key == "blendLoopTime") && rt::PropertyText::number(value, v) &&
            v >= 0 && v <= 100000) {
            (key == "frameRate" ? a->frameRate_ : a->blendLoopTime_) = int(v);
        }
    }
    return a;
}

A3DAnimation::A3DAnimation(std::string name, std::string path, A3DAnimationController* controller)
    : name_(std::move(name)), path_(std::move(path)), controller_(controller) {}

std::string A3DAnimation::read(std::string_view text) {
    auto file = rt::ColladaAnimationFile::read(text, path_);
    // Cleared before the error check, so after a failed read no old channels remain and isReady()
    // is false.
    channels_.clear();
    if (!file.ok()) {
        return file.error();
    }
    for (auto& ch : file->channels()) {
        channels_.emplace_back(std::move(ch.name), std::move(ch.values));
    }
    return {};
}

std::shared_ptr<A3DAnimation2D> A3DAnimation::createAnimation2D(int sizeX, int sizeY, double scale,
                                                                double cut, double precision,
                                                                const std::string& name2d,
                                                                std::function<void()> beforeFct) {
    A3DAnimation2D::Settings s;
    s.sizeX = sizeX;
    s.sizeY = sizeY;
    s.scale = scale;
    s.cut = cut;
    s.precision = precision;
    s.name2d = name2d;
    s.beforeFct = std::move(beforeFct);
    return A3DAnimation2D::create(std::static_pointer_cast<A3DAnimation>(shared_from_this()),
                                  std::move(s));
}

void A3DAnimation::loadContent(const rt::Value&, bool) {
    // A call during or after a load does nothing. After LOADING_ERROR neither test holds, so a new
    // call tries again.
    if (loading_ || loadingProgress_ >= 1) {
        return;
    }
    loading_ = true;
    // The callbacks hold the animation weakly, so a pending request doesn't keep it alive.
    std::weak_ptr<A3DAnimation> weak = std::static_pointer_cast<A3DAnimation>(shared_from_this());
    AssetManager::load(
        path_,
        [weak](const LoadingEvent& e) {
            auto s = weak.lock();
            auto asset = e.contentAs<Asset>();
            if (!s || !s->loading_ || !asset) {
                return;
            }
            s->loading_ = false;
            if (auto error = s->read(asset->data().toString()); !error.empty()) {
                Log::error("[A3DAnimation::read]", error);
            }
            // Also reached when read failed: the load then completes with no channels, and
            // totalFrames() is 0.
            s->loadingProgress_ = 1;
            s->dispatchEvent(s->makeEvent(LoadingEvent::LOADING_PROGRESS));
            s->dispatchEvent(s->makeEvent(LoadingEvent::LOADING_COMPLETE));
        },
        [weak](const LoadingEvent& e) {
            if (auto s = weak.lock(); s && s->loading_) {
                // Held below 1 because 1 means the channels have been read: loadContent and the 2D
                // capture both test for it.
                s->loadingProgress_ = std::min(e.loadingProgress(), 0.99);
                s->dispatchEvent(s->makeEvent(LoadingEvent::LOADING_PROGRESS));
            }
        },
        [weak](const LoadingEvent& e) {
            if (auto s = weak.lock(); s && s->loading_) {
                s->loading_ = false;
                // Passed on as it came: its content is the file.
                s->dispatchEvent(e);
            }
        },
        "VERSION_AVATARS_DEF");
}

}  // namespace velto
