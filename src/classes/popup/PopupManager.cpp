/*
 * Popups take one of two paths that meet in `open`: `show` goes there at once, while `add` queues
 * a record and lets `openNext` take it when nothing is open. `open` wraps the record in a
 * container, lists it and listens for its closed signal. That signal leads to `onContainerClosed`,
 * which takes the container off the list and gives the next queued record its turn. The list,
 * queue, layer and dimmer share one state that lasts until `reset`.
 */
#include "classes/popup/PopupManager.h"

#include <algorithm>
#include <deque>

#include "classes/IUnavailableViews.h"
#include "platform/core/StaticResets.h"
#include "platform/display/Stage.h"
#include "utils/AppInfo.h"
#include "utils/Log.h"

namespace velto {

namespace {
// The constant exists only so that its initializer registers the reset at program start.
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "PopupManager", [] { PopupManager::reset(); });
}  // namespace

namespace {

struct State {
    std::shared_ptr<rt::DisplayObjectContainer> layer;
    std::vector<PopupContainer::Ptr> open;
    std::deque<std::shared_ptr<Popup>> queue;
    std::shared_ptr<rt::Shape> dimmer;
};

// Built on first use, so it does not depend on the initialization order of other files' statics.
State& state() {
    static State s;
    return s;
}

std::shared_ptr<Popup> makeRecord(std::shared_ptr<IPopup> popup, const std::string& id,
                                  PopupManager::OnClosed onClosed,
                                  std::optional<rt::Point> startPoint) {
    auto record = std::make_shared<Popup>();
    record->iPopup = std::move(popup);
    record->name = id;
    record->onClosedCallback = std::move(onClosed);
    record->startPoint = startPoint;
    return record;
}

}  // namespace

void PopupManager::setLayer(std::shared_ptr<rt::DisplayObjectContainer> layer) {
    state().layer = std::move(layer);
    // An existing dimmer moves along to the new layer, at index 0 so that it stays beneath the
    // popups.
    if (state().dimmer && state().layer) {
        state().layer->addChildAt(state().dimmer, 0);
    }
}

std::shared_ptr<rt::DisplayObjectContainer> PopupManager::layer() {
    if (!state().layer) {
        state().layer = rt::DisplayObjectContainer::create();
    }
    return state().layer;
}

double PopupManager::appWidth() {
    double w = AppInfo::appWidth();
    return w > 0 ? w : AppInfo::DESIGN_WIDTH;
}

double PopupManager::appHeight() {
    double h = AppInfo::appHeight();
    return h > 0 ? h : AppInfo::DESIGN_HEIGHT;
}

void PopupManager::show(std::shared_ptr<IPopup> popup, const std::string& id, OnClosed onClosed,
                        std::optional<rt::Point> startPoint) {
    if (!popup) {
        return;
    }
    open(makeRecord(std::move(popup), id, std::move(onClosed), startPoint));
}

void PopupManager::add(std::shared_ptr<IPopup> popup, const std::string& id, OnClosed onClosed,
                       std::optional<rt::Point> startPoint) {
    if (!popup) {
        return;
    }
    state().queue.push_back(makeRecord(std::move(popup), id, std::move(onClosed), startPoint));
    openNext();
}

// Turns a record into an open container. The steps are ordered: the old container is looked up
// before `create` moves the view into the new one, and listing comes before `openPopup`.
bool PopupManager::open(const std::shared_ptr<Popup>& record) {
    auto view = std::dynamic_pointer_cast<rt::DisplayObject>(record->iPopup);
    if (!view) {
        Log::error("[PopupManager::open] not a display object", record->name);
        return false;
    }
    // A popup built from damaged files is never shown half-made: its opener hears a cancel,
    // never a "yes" it did not give.
    if (std::string why = record->iPopup->damage(); !why.empty()) {
        reportUnavailable(*record, why);
        if (auto fn = record->onClosedCallback) {
            fn(PopupResult{});
        }
        return false;
    }
    // An abandoned container sends the manager no word, so it has to be taken off the list here;
    // left in, it would count as open and hold back the queue.
    auto& open = state().open;
    if (PopupContainer* old = PopupContainer::of(*view)) {
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [old](const PopupContainer::Ptr& c) { return c.get() == old; }),
                   open.end());
        old->abandon();
    }
    auto container = PopupContainer::create(record);
    record->container = container;
    open.push_back(container);
    // Connected before `openPopup`, so that a close which happens during opening still reaches the
    // manager.
    container->closed().add(
        [](const PopupContainer::Ptr& c) { PopupManager::onContainerClosed(c); });
    container->openPopup();
    updateInput();
    return true;
}

void PopupManager::reportUnavailable(const Popup& record, const std::string& why) {
    Log::error("[PopupManager::open] cannot show", record.name, why);
    UnavailableViews::get().popupUnavailable(record.name, why);
}

void PopupManager::openNext() {
    auto& s = state();
    // One that cannot be shown gives its turn to the next.
    while (s.open.empty() && !s.queue.empty()) {
        // The record leaves the queue before `open` runs, because an opener's function called from
        // there may re-enter the manager and must not find the same record at the head. If that
        // function shows a popup itself, the loop condition sees it and stops.
        auto record = s.queue.front();
        s.queue.pop_front();
        if (open(record)) {
            return;
        }
    }
    hideModal();
}

void PopupManager::onContainerClosed(const PopupContainer::Ptr& container) {
    auto& open = state().open;
    // The list must shrink first: `openNext` opens nothing while it still holds a container.
    open.erase(std::remove(open.begin(), open.end(), container), open.end());
    updateInput();
    openNext();
    hideModal();
}

void PopupManager::close(std::string_view id, const PopupResult& result) {
    if (id.empty()) {
        return;
    }
    // Works on a copy, since a closing container can erase itself from the live list during the
    // loop; the copy also keeps the containers alive meanwhile.
    auto open = state().open;
    for (auto& c : open) {
        if (c->popup()->name == id) {
            c->closePopup(result);
        }
    }
}

void PopupManager::closeAll() {
    Log::info("[PopupManager::closeAll]");
    // Cleared before any container closes; otherwise the last one to close would make `openNext`
    // show a queued popup.
    state().queue.clear();
    auto open = state().open;
    for (auto& c : open) {
        c->closePopup();
    }
    if (state().dimmer) {
        state().dimmer->setVisible(false);
    }
}

bool PopupManager::isOpened(std::string_view id) {
    const auto& open = state().open;
    return std::any_of(open.begin(), open.end(),
                       [id](const PopupContainer::Ptr& c) { return c->popup()->name == id; });
}

bool PopupManager::isInQueue(std::string_view id) {
    const auto& queue = state().queue;
    return std::any_of(queue.begin(), queue.end(),
                       [id](const std::shared_ptr<Popup>& p) { return p->name == id; });
}

std::size_t PopupManager::numPopups() {
    return state().open.size() + state().queue.size();
}

// The dimmer is drawn once and then reused. Its rectangle is centred on the layer's origin: a
// width of 800 and a height of 600 start it at (-400, -300).
void PopupManager::showModal() {
    auto& s = state();
    if (!s.dimmer) {
        s.dimmer = rt::Shape::create();
        double w = appWidth(), h = appHeight();
        auto& g = s.dimmer->graphics();
        g.beginFill(0x000000, 0.7);
        g.drawRect(-w / 2, -h / 2, w, h);
        g.endFill();
    }
    if (s.dimmer->parent() != layer().get()) {
        layer()->addChildAt(s.dimmer, 0);
    }
    s.dimmer->setVisible(true);
}

void PopupManager::hideModal() {
    if (state().dimmer && numPopups() == 0) {
        state().dimmer->setVisible(false);
    }
}

rt::Point PopupManager::startPointOf(const rt::DisplayObject& object) {
    // Bounds are taken in the object's own coordinates, then the centre is converted: x 10, y 20,
    // width 100 and height 50 give the local point (60, 45).
    rt::Rect b = object.getBounds(&object);
    return object.localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
}

const std::vector<PopupContainer::Ptr>& PopupManager::openContainers() {
    return state().open;
}

std::shared_ptr<rt::Shape> PopupManager::dimmer() {
    return state().dimmer;
}

void PopupManager::updateInput() {
    auto& open = state().open;
    for (std::size_t i = 0; i < open.size(); ++i) {
        // Only the last index passes: with three open, i = 2 gives 3 == 3. Run this after each
        // change to the list, or input stays with the wrong popup.
        bool top = i + 1 == open.size();
        open[i]->setMouseEnabled(top);
        open[i]->setMouseChildren(top);
    }
}

// Detaches the containers directly instead of closing them, so no closing starts and no queued
// popup gets its turn.
void PopupManager::reset() {
    auto& s = state();
    for (auto& c : s.open) {
        if (auto* p = c->parent()) {
            p->removeChild(c.get());
        }
    }
    s.open.clear();
    s.queue.clear();
    if (s.dimmer && s.dimmer->parent()) {
        s.dimmer->parent()->removeChild(s.dimmer.get());
    }
    s.dimmer.reset();
    s.layer.reset();
}

}  // namespace velto
