#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Signal.h"
#include "platform/display/Event.h"

namespace rt {

// Listeners per event type, with a capture flag and a priority (higher first, then in the order
// added). Each add returns a Connection, so removing a listener never needs the function.
class EventDispatcher {
  public:
    using Listener = std::function<void(Event&)>;

    EventDispatcher();
    virtual ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    Connection addEventListener(std::string type, Listener fn, bool useCapture = false,
                                int priority = 0, const void* owner = nullptr);
    // A listener that receives the event as its concrete type (MouseEvent, KeyboardEvent ...);
    // events of another class with the same type name are not passed to it.
    template <class E, class F>
    Connection on(std::string type, F fn, bool useCapture = false, int priority = 0,
                  const void* owner = nullptr) {
        return addEventListener(
            std::move(type),
            [fn = std::move(fn)](Event& e) {
                if (auto* t = dynamic_cast<E*>(&e)) {
                    fn(*t);
                }
            },
            useCapture, priority, owner);
    }
    void removeEventListener(Connection& c) { c.disconnect(); }
    void removeEventListeners(std::string_view type);
    void removeEventListenersOf(const void* owner);
    void removeAllEventListeners();
    bool hasEventListener(std::string_view type) const;
    // Like hasEventListener, also counting listeners of ancestors that would see the event.
    virtual bool willTrigger(std::string_view type) const { return hasEventListener(type); }

    // Sends the event to this object's listeners (a display object adds capture and bubbling).
    // Returns false when a listener called preventDefault.
    virtual bool dispatchEvent(Event& event);

  protected:
    // Runs this object's listeners of one phase; used by the display tree's dispatch.
    void invokeListeners(Event& event, bool capturePhase);
    static void setTarget(Event& e, EventDispatcher* t) { e.target_ = t; }
    static void setCurrentTarget(Event& e, EventDispatcher* t) { e.currentTarget_ = t; }
    static void setPhase(Event& e, Event::Phase p) { e.phase_ = p; }

  private:
    struct Core;
    std::shared_ptr<Core> core_;
};

}  // namespace rt
