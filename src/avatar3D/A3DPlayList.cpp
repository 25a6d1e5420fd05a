/*
 * Decides which animation follows the current one and when the change starts. Entries queue up
 * through play and add, and playNext takes the front one, or the default when the queue is empty.
 * playNext is reached from update near the end of an animation that does not loop, from a STOPPED
 * event, or directly when nothing has to be waited for.
 */
#include "avatar3D/A3DPlayList.h"

#include <algorithm>

#include "utils/Log.h"
#include "utils/events/AnimationEvent.h"

namespace velto {

std::shared_ptr<A3DPlayList> A3DPlayList::create(A3DAnimationController* controller) {
    return std::shared_ptr<A3DPlayList>(new A3DPlayList(controller));
}

A3DPlayList::~A3DPlayList() {
    // The STOPPED listener holds a bare this, so it must be cut before the object goes.
    currentStopped_.disconnect();
    awaited_.disconnect();
}

void A3DPlayList::play(const std::string& name, bool loop, double speed, double transition) {
    add(name, loop, speed, transition, true);
}

void A3DPlayList::add(const std::string& name, bool loop, double speed, double transition,
                      bool now) {
    auto animation = controller_->getAnimationByName(name);
    if (!animation) {
        Log::info("[A3DPlayList::add] animation does't exists : " + name);
        return;
    }
    if (now) {
        queue_.clear();
    }
    queue_.push_back({name, loop, speed, transition});
    // Something is already current, so the entry stays queued until update or a STOPPED event
    // calls playNext.
    if (!now && current_) {
        return;
    }
    if (animation->loadingProgress() < 1) {
        waiting_ = true;
        awaited_.disconnect();
        // Weak, so that a pending load does not keep the play list alive.
        std::weak_ptr<A3DPlayList> weak = weak_from_this();
        awaited_ = animation->loadingEvent().add([weak](const LoadingEvent& e) {
            auto s = weak.lock();
            if (!s || e.type() != LoadingEvent::LOADING_COMPLETE) {
                return;
            }
            s->awaited_.disconnect();
            s->playNext();
            s->waiting_ = false;
        });
        animation->loadContent();
    } else {
        playNext();
    }
}

void A3DPlayList::update() {
    if (current_ && !current_->isLooping() && !current_->isStopping()) {
        // With a total time of 5000 and a next transition of 1000, the change begins at 4000 and
        // the two animations overlap.
        double transition = queue_.empty() ? default_.transition : queue_.front().transition;
        if (current_->currentTime() >= current_->totalTime() - transition) {
            playNext();
        }
    }
    if (controller_->currentPlays().empty() && !waiting_) {
        playNext();
    }
}

void A3DPlayList::playNext() {
    Entry next = default_;
    if (!queue_.empty()) {
        next = queue_.front();
        queue_.pop_front();
    }
    // Cut before the stop below, whose STOPPED event would otherwise call playNext again and use
    // up another entry.
    currentStopped_.disconnect();
    if (current_ && !current_->isStopping()) {
        // The outgoing animation gets 100 ms less than the incoming one: 1000 gives 900, and 50
        // gives 0 instead of a negative time.
        current_->stop(std::max(next.transition - 100, 0.0));
    }
    current_ = controller_->play(next.name, next.loop, next.speed, next.transition);
    if (current_) {
        currentStopped_ = current_->animationEvent().add([this](const AnimationEvent& e) {
            if (e.type() == AnimationEvent::STOPPED) {
                playNext();
            }
        });
    }
}

void A3DPlayList::setDefaultAnimationName(const std::string& name) {
    default_.name = name;
    if (!current_) {
        playNext();
    }
}

}  // namespace velto
