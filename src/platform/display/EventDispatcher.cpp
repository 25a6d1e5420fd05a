/*
 * Stores listeners for typed events and runs them in order of priority. The list lives in a shared
 * Core, which is also handed to each Connection so that a single listener can be removed by id.
 * dispatchEvent marks the event and lets invokeListeners call the matches from a snapshot, so
 * listeners may add or remove others while it runs.
 */
#include "platform/display/EventDispatcher.h"

#include <algorithm>
#include <vector>

namespace rt {

struct EventDispatcher::Core : detail::SignalCoreBase {
    struct Entry {
        std::uint64_t id;
        std::string type;
        Listener fn;
        bool capture;
        int priority;
        const void* owner;
        // Cleared on removal, because a snapshot in invokeListeners may still hold the entry after
        // it has left the list.
        bool alive = true;
    };
    std::vector<std::shared_ptr<Entry>> entries;  // by priority, then in the order added
    std::uint64_t nextId = 1;

    // Ids count up from 1 and are not reused, so the search can stop at the first match; an id
    // that is already gone changes nothing.
    void removeId(std::uint64_t id) override {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive = false;
                entries.erase(it);
                return;
            }
        }
    }
    template <class Pred>
    void removeIf(Pred p) {
        // Entries are marked in one pass and erased in a second, so the list does not change while
        // it is being walked.
        for (auto& e : entries) {
            if (p(*e)) {
                e->alive = false;
            }
        }
        std::erase_if(entries, [](auto& e) { return !e->alive; });
    }
};

EventDispatcher::EventDispatcher() : core_(std::make_shared<Core>()) {}
EventDispatcher::~EventDispatcher() = default;

Connection EventDispatcher::addEventListener(std::string type, Listener fn, bool useCapture,
                                             int priority, const void* owner) {
    auto e = std::make_shared<Core::Entry>(
        Core::Entry{core_->nextId++, std::move(type), std::move(fn), useCapture, priority, owner});
    // The new entry goes before the first one of lower priority, and so after its equals: with
    // priorities 5, 0, 0 a new 5 lands at index 1 and a new 0 at the end.
    auto pos = std::find_if(core_->entries.begin(), core_->entries.end(),
                            [&](auto& o) { return o->priority < priority; });
    core_->entries.insert(pos, e);
    return Connection(core_, e->id, e);
}

void EventDispatcher::removeEventListeners(std::string_view type) {
    core_->removeIf([&](const Core::Entry& e) { return e.type == type; });
}

// Owners are only compared by address; null matches the listeners that were added without an
// owner.
void EventDispatcher::removeEventListenersOf(const void* owner) {
    core_->removeIf([&](const Core::Entry& e) { return e.owner == owner; });
}

void EventDispatcher::removeAllEventListeners() {
    core_->removeIf([](const Core::Entry&) { return true; });
}

bool EventDispatcher::hasEventListener(std::string_view type) const {
    return std::any_of(core_->entries.begin(), core_->entries.end(),
                       [&](auto& e) { return e->type == type; });
}

bool EventDispatcher::dispatchEvent(Event& event) {
    event.target_ = this;
    event.phase_ = Event::Phase::AT_TARGET;
    invokeListeners(event, false);
    event.currentTarget_ = nullptr;
    return !event.isDefaultPrevented();
}

void EventDispatcher::invokeListeners(Event& event, bool capturePhase) {
    // The core and the snapshot keep every listener alive even if this object dies in one.
    std::shared_ptr<Core> core = core_;
    std::vector<std::shared_ptr<Core::Entry>> snapshot;
    // A listener added while the snapshot runs is not part of it and waits for a later dispatch.
    for (auto& e : core->entries) {
        if (e->capture == capturePhase && e->type == event.type()) {
            snapshot.push_back(e);
        }
    }
    if (snapshot.empty()) {
        return;
    }
    event.currentTarget_ = this;
    for (auto& e : snapshot) {
        if (!e->alive) {
            continue;
        }
        e->fn(event);
        if (event.immediatePropagationStopped()) {
            break;
        }
    }
}

}  // namespace rt
