#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/Connection.h"
#include "platform/core/Lifetime.h"

namespace rt {

// A typed signal: add, addOnce, remove, removeAll, dispatch.
// A dispatch calls the listeners present when it starts, in the order they were added; one
// added during the dispatch waits for the next one, and one removed during it is not called
// (so a listener whose owner was destroyed mid-dispatch never runs).
template <class... Args>
class Signal {
  public:
    using Listener = std::function<void(Args...)>;

    Signal() : core_(std::make_shared<Core>()) {}
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // `owner` tags the listener so that removeAll(owner) drops every listener of one object.
    Connection add(Listener fn, const void* owner = nullptr) {
        return insert(std::move(fn), false, owner);
    }
    Connection addOnce(Listener fn, const void* owner = nullptr) {
        return insert(std::move(fn), true, owner);
    }
    // A listener that ends with its owner.
    Connection add(Listener fn, Lifetime& owner) {
        Connection c = insert(std::move(fn), false, nullptr);
        owner.hold(c);
        return c;
    }
    Connection addOnce(Listener fn, Lifetime& owner) {
        Connection c = insert(std::move(fn), true, nullptr);
        owner.hold(c);
        return c;
    }
    void remove(Connection& c) { c.disconnect(); }
    void removeAll() {
        for (auto& s : core_->slots) {
            s->alive = false;
        }
        core_->slots.clear();
    }
    void removeAll(const void* owner) {
        auto& slots = core_->slots;
        for (auto& s : slots) {
            if (s->owner == owner) {
                s->alive = false;
            }
        }
        slots.erase(std::remove_if(slots.begin(), slots.end(), [](auto& s) { return !s->alive; }),
                    slots.end());
    }
    std::size_t numListeners() const { return core_->slots.size(); }

    void dispatch(Args... args) {
        // Both copies keep the listeners alive even if the signal's owner goes away mid-call.
        std::shared_ptr<Core> core = core_;
        std::vector<std::shared_ptr<Slot>> snapshot = core->slots;
        for (auto& slot : snapshot) {
            if (!slot->alive) {
                continue;
            }
            if (slot->once) {
                core->removeId(slot->id);
            }
            slot->fn(args...);
        }
    }

  private:
    struct Slot {
        std::uint64_t id;
        Listener fn;
        bool once;
        const void* owner;
        bool alive = true;
    };
    struct Core : detail::SignalCoreBase {
        std::vector<std::shared_ptr<Slot>> slots;
        std::uint64_t nextId = 1;
        void removeId(std::uint64_t id) override {
            for (auto it = slots.begin(); it != slots.end(); ++it) {
                if ((*it)->id == id) {
                    (*it)->alive = false;
                    slots.erase(it);
                    return;
                }
            }
        }
    };

    Connection insert(Listener fn, bool once, const void* owner) {
        auto slot = std::make_shared<Slot>(Slot{core_->nextId++, std::move(fn), once, owner});
        core_->slots.push_back(slot);
        return Connection(core_, slot->id, slot);
    }

    std::shared_ptr<Core> core_;
};

}  // namespace rt
