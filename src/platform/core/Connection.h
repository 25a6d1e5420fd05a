#pragma once

#include <cstdint>
#include <memory>
#include <utility>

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
    // `slot` is the listener's own record, if the source keeps one: once it goes (the listener
    // removed, or called once), the connection is no longer valid.
    Connection(std::weak_ptr<detail::SignalCoreBase> core, std::uint64_t id,
               std::weak_ptr<void> slot = {})
        : core_(std::move(core)), slot_(std::move(slot)), tracked_(!slot_.expired()), id_(id) {}

    void disconnect() {
        if (auto c = core_.lock()) {
            c->removeId(id_);
        }
        core_.reset();
        slot_.reset();
        id_ = 0;
    }
    bool valid() const { return id_ != 0 && !core_.expired() && (!tracked_ || !slot_.expired()); }
    std::uint64_t id() const { return id_; }

  private:
    std::weak_ptr<detail::SignalCoreBase> core_;
    std::weak_ptr<void> slot_;
    bool tracked_ = false;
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

}  // namespace rt
