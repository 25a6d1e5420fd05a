#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace rt {

namespace detail {
struct SignalCoreBase {
    virtual ~SignalCoreBase() = default;
    virtual void removeId(std::uint64_t id) = 0;
};
}  // namespace detail

// Handle of one listener; removing through it never needs the original function.
class Connection {
  public:
    Connection() = default;
    Connection(std::weak_ptr<detail::SignalCoreBase> core, std::uint64_t id)
        : core_(std::move(core)), id_(id) {}

    void disconnect() {
        if (auto c = core_.lock()) {
            c->removeId(id_);
        }
        core_.reset();
        id_ = 0;
    }
    bool valid() const { return id_ != 0 && !core_.expired(); }
    std::uint64_t id() const { return id_; }

  private:
    std::weak_ptr<detail::SignalCoreBase> core_;
    std::uint64_t id_ = 0;
};

// A connection that disconnects when it goes out of scope, for listeners that capture `this`.
class ScopedConnection {
  public:
    ScopedConnection() = default;
    ScopedConnection(Connection c) : c_(std::move(c)) {}
    ScopedConnection(ScopedConnection&& o) noexcept : c_(std::exchange(o.c_, Connection())) {}
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            c_.disconnect();
            c_ = std::exchange(o.c_, Connection());
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { c_.disconnect(); }

    void disconnect() { c_.disconnect(); }
    bool valid() const { return c_.valid(); }

  private:
    Connection c_;
};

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
        return Connection(core_, slot->id);
    }

    std::shared_ptr<Core> core_;
};

}  // namespace rt
