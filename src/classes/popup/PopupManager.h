#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classes/popup/Popup.h"
#include "classes/popup/PopupContainer.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Shape.h"

namespace velto {

// The popup service: the open popups (newest on top, only the top one takes pointer input), a
// queue of popups that wait until none is open, one shared dimmer, and the openers' functions.
class PopupManager {
  public:
    using OnClosed = Popup::OnClosed;

    // The popup layer, origin at the screen centre; the root UI layer gives its own. Until one
    // is given, popups live on a layer of their own that is on no stage.
    static void setLayer(std::shared_ptr<rt::DisplayObjectContainer> layer);
    static std::shared_ptr<rt::DisplayObjectContainer> layer();

    // Opens at once, on top of any open popup, whatever waits in the queue. A popup whose view
    // still sits in a container leaves that container for a new one. `popup` must be a
    // display object.
    static void show(std::shared_ptr<IPopup> popup, const std::string& id = "",
                     OnClosed onClosed = {}, std::optional<rt::Point> startPoint = {});
    // Queues; opens the head of the queue when no popup is open.
    static void add(std::shared_ptr<IPopup> popup, const std::string& id = "",
                    OnClosed onClosed = {}, std::optional<rt::Point> startPoint = {});
    // Closes every open popup with that id as if it had returned `result`; queued ones stay.
    static void close(std::string_view id, const PopupResult& result = {});
    // Forgets the queue (those popups never open, their functions never run), closes every
    // open popup without a result and hides the dimmer at once.
    static void closeAll();
    // A popup that cannot be shown because its files are missing or damaged is told to
    // UnavailableViews; the popup's opener hears it closed with no result, as a cancel.
    // Open (closing ones included) under that id.
    static bool isOpened(std::string_view id);
    static bool isInQueue(std::string_view id);
    // Open plus queued.
    static std::size_t numPopups();

    static void showModal();
    // Only when nothing is open or queued.
    static void hideModal();
    // The centre of an object's bounds in stage coordinates, as a start point.
    static rt::Point startPointOf(const rt::DisplayObject& object);

    static const std::vector<PopupContainer::Ptr>& openContainers();
    static std::shared_ptr<rt::Shape> dimmer();
    // The application area the dimmer covers and the exit animation crosses.
    static double appWidth();
    static double appHeight();

    // Tests: forgets every popup, the queue, the dimmer and the layer.
    static void reset();

  private:
    friend class PopupContainer;
    // False when the popup could not be opened (and its opener has heard it closed).
    static bool open(const std::shared_ptr<Popup>& record);
    static void reportUnavailable(const Popup& record, const std::string& why);
    static void openNext();
    static void onContainerClosed(const PopupContainer::Ptr& container);
    static void updateInput();
};

}  // namespace velto
