/*
 * Shows one popup on the popup layer and takes it away again. openPopup attaches the container,
 * lets the popup fill itself while unseen, then reveals and animates it. closePopup tells the
 * popup and its opener, then animates out, and onHidden detaches everything and dispatches
 * closed_. The flags opened_, closing_ and abandoned_ decide which steps may still run, since a
 * popup can close itself from within its own hooks.
 */
#include "classes/popup/PopupContainer.h"

#include "classes/popup/PopupManager.h"
#include "platform/display/TweenProps.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/tween/Tweener.h"
#include "utils/Device.h"
#include "utils/Log.h"

namespace velto {

namespace {
int containerCount = 0;

// Chooses movement and scaling over plain fades, by device quality.
bool fullAnimations() {
    return Device::quality >= Device::QUALITY_MEDIUM;
}
}  // namespace

PopupContainer::Ptr PopupContainer::create(std::shared_ptr<Popup> popup) {
    return Ptr(new PopupContainer(std::move(popup)));
}

PopupContainer::PopupContainer(std::shared_ptr<Popup> popup) : popup_(std::move(popup)) {
    id_ = ++containerCount;
    // Null when the popup is not a display object; the later uses of view_ allow for that.
    view_ = std::dynamic_pointer_cast<rt::DisplayObject>(popup_->iPopup);
    if (view_) {
        addChild(view_);
        if (!popup_->name.empty()) {
            view_->setName(popup_->name);
        }
    }
    setVisible(false);
}

PopupContainer::~PopupContainer() {
    popupClosed_.disconnect();
}

int PopupContainer::count() {
    return containerCount;
}

// Null unless the view sits directly inside a container.
PopupContainer* PopupContainer::of(const rt::DisplayObject& view) {
    return dynamic_cast<PopupContainer*>(view.parent());
}

void PopupContainer::openPopup() {
    // closing_ is not cleared after a close, so a container serves one showing.
    if (opened_ || closing_ || abandoned_) {
        return;
    }
    opened_ = true;
    auto self = std::static_pointer_cast<PopupContainer>(shared_from_this());
    PopupManager::layer()->addChild(self);
    if (auto* signal = popup_->iPopup->closed()) {
        // Held weakly, so the popup's signal does not keep the container alive. Connected before
        // onOpening, so a popup can close itself there.
        std::weak_ptr<PopupContainer> weak = self;
        popupClosed_ = signal->addOnce([weak](const PopupResult& result) {
            if (auto c = weak.lock()) {
                c->closePopup(result);
            }
        });
    }
    std::string damage;
    try {
        popup_->iPopup->onOpening();
        // Asked after onOpening, because filling the content can bring missing parts to light.
        damage = popup_->iPopup->damage();
    } catch (const rt::SymbolError& e) {
        damage = e.what();
    } catch (const rt::MissingChildError& e) {
        damage = e.what();
    }
    // What only the popup's other frames lacked is found here: it closes unseen, as a cancel.
    if (!damage.empty()) {
        PopupManager::reportUnavailable(*popup_, damage);
        closePopup();
        return;
    }
    Log::info("[PopupContainer::openPopup]", popup_->name,
              std::string("canceled=") + (canceled ? "true" : "false"));
    // The popup closed itself while opening: closing has already run, unseen.
    if (!opened_) {
        return;
    }
    if (canceled) {
        closePopup();
        return;
    }
    // Shown only now, so the player does not see a popup half filled or one that gave up while
    // opening.
    setVisible(true);
    PopupManager::showModal();
    animateIn();
}

void PopupContainer::animateIn() {
    std::weak_ptr<PopupContainer> weak =
        std::static_pointer_cast<PopupContainer>(shared_from_this());
    auto opened = [weak] {
        auto c = weak.lock();
        if (c && c->opened_) {
            c->popup_->iPopup->onOpened();
        }
    };
    if (popup_->startPoint) {
        rt::Point p = *popup_->startPoint;
        if (auto* layer = parent(); layer && layer->stage()) {
            // The start point is in stage coordinates, but the position is relative to the layer.
            // The flight ends at 0, 0.
            p = layer->globalToLocal(p);
        }
        setPosition(p.x, p.y);
        setAlpha(0.4);
        rt::Tweener::to(weak, 0.4, {{rt::prop::X, 0}, {rt::prop::Y, 0}, {rt::prop::ALPHA, 1}})
            .ease(&rt::Easing::easeInExpo)
            .onComplete(opened);
    } else if (fullAnimations()) {
        setScale(0.7);
        rt::Tweener::to(weak, 0.3, {{rt::prop::SCALE_X, 1}, {rt::prop::SCALE_Y, 1}})
            .ease(&rt::Easing::easeOutBack)
            .onComplete(opened);
    } else {
        setAlpha(0);
        rt::Tweener::to(weak, 0.3, rt::prop::ALPHA, 1)
            .ease(&rt::Easing::easeOutExpo)
            .onComplete(opened);
    }
}

void PopupContainer::closePopup(const PopupResult& result) {
    if (!opened_) {
        return;
    }
    Log::info("[PopupContainer::closePopup]", popup_->name, "opened=true", result.toString());
    // Changed before onClosing runs, so a close requested from inside that hook returns at the
    // guard above.
    opened_ = false;
    closing_ = true;
    auto self = std::static_pointer_cast<PopupContainer>(shared_from_this());
    popup_->iPopup->onClosing();
    popupClosed_.disconnect();
    // Stops the entry animation, which would otherwise pull against the exit and still report
    // onOpened.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));

    std::weak_ptr<PopupContainer> weak = self;
    auto hidden = [weak] {
        if (auto c = weak.lock()) {
            c->onHidden();
        }
    };
    if (fullAnimations()) {
        // Slides down by one app height from wherever it is: from y = 0 with a height of 800 it
        // ends at 800.
        rt::Tweener::to(weak, 0.2, rt::prop::Y, y() + PopupManager::appHeight())
            .ease(&rt::Easing::linear)
            .onComplete(hidden);
    } else {
        rt::Tweener::to(weak, 0.2, rt::prop::ALPHA, 0).ease(&rt::Easing::linear).onComplete(hidden);
    }
    // The opener hears the result at once, while the popup slides away.
    if (auto fn = popup_->onClosedCallback) {
        // Calls a copy of the function, which stays alive even if the opener changes the popup's
        // callback.
        fn(result);
    }
}

void PopupContainer::onHidden() {
    // Keeps the container alive to the end of this method, as removing it from its parent may drop
    // the last other reference.
    auto self = std::static_pointer_cast<PopupContainer>(shared_from_this());
    if (auto* p = parent()) {
        p->removeChild(this);
    }
    // An abandoned container leaves the stage without onClosed or closed_.
    if (abandoned_) {
        return;
    }
    if (view_ && view_->parent() == this) {
        removeChild(view_);
    }
    popup_->iPopup->onClosed();
    // Cleared only if it still points here, so a newer container for the same popup is not
    // forgotten.
    if (popup_->container.lock() == self) {
        popup_->container.reset();
    }
    closed_.dispatch(self);
}

void PopupContainer::abandon() {
    if (abandoned_) {
        return;
    }
    abandoned_ = true;
    // An exit animation already running is left to finish, and onHidden then does the detaching.
    if (closing_) {
        return;
    }
    // Open and not closing: nothing to wait for.
    opened_ = false;
    popupClosed_.disconnect();
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    if (auto* p = parent()) {
        p->removeChild(this);
    }
}

std::string PopupContainer::toString() const {
    return "[PopupContainer popup=" + popup_->name + " id=" + std::to_string(id_) + "]";
}

}  // namespace velto
