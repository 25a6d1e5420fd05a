#pragma once

#include <memory>
#include <string>

#include "classes/popup/Popup.h"
#include "platform/core/Signal.h"
#include "platform/display/Sprite.h"

namespace velto {

// The display container of one shown popup: it opens and closes the popup with its hooks and
// animations and hands the result to the opener's function.
class PopupContainer : public rt::Sprite {
  public:
    using Ptr = std::shared_ptr<PopupContainer>;

    // Takes the next id, puts the popup's view inside itself (named with the popup id) and
    // stays invisible until opened.
    static Ptr create(std::shared_ptr<Popup> popup);
    ~PopupContainer() override;

    // Containers made in this run; ids run 1, 2, 3 and are never reused.
    static int count();
    // The container a popup view sits in, or null (what a popup sets `canceled` on).
    static PopupContainer* of(const rt::DisplayObject& view);

    int id() const { return id_; }
    const std::shared_ptr<Popup>& popup() const { return popup_; }
    const rt::DisplayObjectPtr& view() const { return view_; }
    // From the start of opening to the start of closing.
    bool isOpened() const { return opened_; }
    // Set by the popup during onOpening to refuse its showing.
    bool canceled = false;
    // Every popup dims what lies below it.
    bool modal = true;

    // Dispatched with the container once it has left the popup layer.
    rt::Signal<const Ptr&>& closed() { return closed_; }

    void openPopup();
    // A second close, or a close of a container that is not open, is ignored.
    void closePopup(const PopupResult& result = {});

    // The popup was shown again in a new container: this one only leaves the layer, at the end
    // of its exit animation when it has one, with no hook and no word to the manager.
    void abandon();
    bool abandoned() const { return abandoned_; }

    std::string toString() const;

  protected:
    explicit PopupContainer(std::shared_ptr<Popup> popup);

  private:
    void animateIn();
    void onHidden();

    std::shared_ptr<Popup> popup_;
    rt::DisplayObjectPtr view_;
    int id_ = 0;
    bool opened_ = false;
    bool closing_ = false;
    bool abandoned_ = false;
    rt::Connection popupClosed_;
    rt::Signal<const Ptr&> closed_;
};

}  // namespace velto
