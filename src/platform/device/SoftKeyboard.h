#pragma once

#include "platform/core/Signal.h"

namespace rt {

// The system's on-screen keyboard, where a device has one. The Linux desktop has none; the
// simulated mobile device installs its own.
class SoftKeyboard {
  public:
    // The stage area the keyboard covers, in stage pixels.
    struct Area {
        double x = 0, y = 0, width = 0, height = 0;
    };
    // Why the keyboard closed: the player closed it (`byUser`) while `requester` had it open.
    struct Closing {
        bool byUser = false;
        const void* requester = nullptr;
    };

    virtual ~SoftKeyboard() = default;

    // Asks for the keyboard on behalf of `requester` (a field or the stage); false when it
    // cannot open.
    virtual bool request(const void* requester) = 0;
    // Closes it when open.
    virtual void dismiss() = 0;
    virtual bool isOpen() const = 0;

    Signal<const Area&>& opened() { return opened_; }
    Signal<const Closing&>& closed() { return closed_; }

    // The installed keyboard, or null where the platform offers none.
    static SoftKeyboard* current();
    // The caller keeps ownership; nullptr removes it.
    static void install(SoftKeyboard* keyboard);

  private:
    Signal<const Area&> opened_;
    Signal<const Closing&> closed_;
};

}  // namespace rt
