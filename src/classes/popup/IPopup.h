#pragma once

#include <string>

#include "classes/popup/PopupResult.h"
#include "platform/core/Signal.h"

namespace velto {

// The contract of every popup. A popup is a display object that also implements this
// interface; its display name is its popup id once it is shown.
class IPopup {
  public:
    using ClosedSignal = rt::Signal<const PopupResult&>;

    virtual ~IPopup() = default;

    // Dispatching it asks for the popup to close and returns its values. A popup without one
    // (null) leaves only through PopupManager::close or closeAll.
    virtual ClosedSignal* closed() = 0;
    // On the popup layer, before it becomes visible: fill the content, hook the buttons and
    // register the back-key action here. A popup may cancel its showing here.
    virtual void onOpening() = 0;
    // The entry animation has ended.
    virtual void onOpened() = 0;
    // Closing starts: unhook the buttons and remove the back-key action here.
    virtual void onClosing() = 0;
    // After the exit animation, once the view has been detached.
    virtual void onClosed() = 0;
    // Why the popup cannot be shown (its files are missing or damaged), empty when it can. The
    // manager asks before opening and again after onOpening.
    virtual std::string damage() const { return {}; }
};

}  // namespace velto
