/*
 * Runs the root of the display tree: it turns host input into events, keeps the focus and ticks
 * frames. Pointer input is passed to the PointerInput it owns, while key and text events go to the
 * focused object, or to the stage when nothing has focus. State is stored before its event is
 * sent, so listeners read the new value. Objects are remembered by weak references, because
 * listeners may remove them at any moment.
 */
#include "platform/display/Stage.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/display/CastTo.h"
#include "platform/display/FocusEvent.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/MovieClip.h"
#include "platform/display/PointerInput.h"
#include "platform/display/TextEvent.h"
#include "platform/input/Keyboard.h"

namespace rt {

namespace {
// Walks the tree parents first. An object can land in both lists, and the weak references keep
// nothing alive that a script drops during the frame.
void collect(DisplayObject& o, std::vector<std::weak_ptr<DisplayObject>>& clips,
             std::vector<std::weak_ptr<DisplayObject>>& listeners) {
    if (castTo<MovieClip>(o)) {
        clips.push_back(o.weak_from_this());
    }
    if (o.hasEventListener(Event::ENTER_FRAME)) {
        listeners.push_back(o.weak_from_this());
    }
    if (auto* c = castTo<DisplayObjectContainer>(o)) {
        for (auto& ch : c->children()) {
            collect(*ch, clips, listeners);
        }
    }
}
}  // namespace

std::shared_ptr<Stage> Stage::create(int width, int height) {
    auto s = std::shared_ptr<Stage>(new Stage(width, height));
    return s;
}

Stage::Stage(int width, int height)
    : width_(width), height_(height), pointer_(std::make_unique<PointerInput>(*this)) {
    // The root is its own stage, with no parent to take one from.
    stage_ = this;
}

// Defined here because unique_ptr needs the complete PointerInput to delete it, and the header
// only declares that class.
Stage::~Stage() = default;

void Stage::setSize(int width, int height) {
    if (width == width_ && height == height_) {
        return;
    }
    width_ = width;
    height_ = height;
    invalidate();
    Event e(Event::RESIZE);
    dispatchEvent(e);
}

// Asking for the current state succeeds without calling the host. If the host reports the switch
// from inside its function, the later displayStateChanged finds the state equal and sends no
// second event.
bool Stage::setDisplayState(StageDisplayState state) {
    if (state == displayState_) {
        return true;
    }
    if (!displayStateSwitch_ || !displayStateSwitch_(state)) {
        return false;
    }
    displayStateChanged(state);
    return true;
}

void Stage::displayStateChanged(StageDisplayState state) {
    if (state == displayState_) {
        return;
    }
    displayState_ = state;
    Event e(Event::FULL_SCREEN);
    dispatchEvent(e);
}

// Zero, negative and NaN rates fail the comparison and leave the old rate.
void Stage::setFrameRate(double fps) {
    frameRate_ = fps > 0 ? fps : frameRate_;
}

void Stage::setColor(std::uint32_t rgb) {
    // Drops everything above 24 bits: 0xFF123456 becomes 0x123456.
    color_ = rgb & 0xFFFFFF;
    invalidate();
}

// Null, or an object that is not on this stage, clears the focus.
void Stage::setFocus(const DisplayObjectPtr& o) {
    DisplayObjectPtr old = focus_.lock();
    if (old == o) {
        return;
    }
    focus_ = o && o->stage() == this ? o : nullptr;
    if (old && old->stage() == this) {
        FocusEvent out(FocusEvent::FOCUS_OUT, o.get());
        old->dispatchEvent(out);
    }
    // Read again, since a FOCUS_OUT listener may have moved or cleared the focus.
    if (auto now = focus_.lock()) {
        FocusEvent in(FocusEvent::FOCUS_IN, old.get());
        now->dispatchEvent(in);
    }
}

void Stage::pointerMove(double x, double y) {
    pointer_->move(x, y);
}
void Stage::pointerDown(double x, double y) {
    pointer_->down(x, y);
}
void Stage::pointerUp(double x, double y) {
    pointer_->up(x, y);
}
void Stage::wheel(double x, double y, int delta) {
    pointer_->wheel(x, y, delta);
}
void Stage::pointerLeave() {
    pointer_->leave();
}

void Stage::keyDown(std::uint32_t keyCode, std::uint32_t charCode) {
    KeyboardEvent e(KeyboardEvent::KEY_DOWN, keyCode, charCode);
    e.shiftKey = modifiers_.shift;
    e.ctrlKey = modifiers_.ctrl;
    e.altKey = modifiers_.alt;
    // The shared pointer keeps the target alive while its listeners run.
    DisplayObjectPtr f = focus();
    (f ? *f : static_cast<DisplayObject&>(*this)).dispatchEvent(e);
    if (keyCode == Keyboard::TAB && tabNavigation_ && !e.isDefaultPrevented()) {
        moveFocusByTab(modifiers_.shift);
    }
}

// Lists candidates depth first in child order. An invisible object hides its whole subtree, but
// one that merely refuses focus or the mouse still has its children visited.
void Stage::moveFocusByTab(bool backwards) {
    std::vector<DisplayObjectPtr> order;
    std::function<void(const DisplayObjectContainer&)> collect =
        [&](const DisplayObjectContainer& c) {
            for (const DisplayObjectPtr& child : c.children()) {
                if (!child->visible()) {
                    continue;
                }
                if (child->acceptsFocus() && child->mouseEnabled()) {
                    order.push_back(child);
                }
                if (auto* inner = dynamic_cast<const DisplayObjectContainer*>(child.get())) {
                    collect(*inner);
                }
            }
        };
    collect(*this);
    if (order.empty()) {
        return;
    }
    auto at = std::find(order.begin(), order.end(), focus());
    std::size_t n = order.size();
    std::size_t next = 0;
    if (at != order.end()) {
        std::size_t i = static_cast<std::size_t>(at - order.begin());
        // Both directions wrap. Adding n first keeps the unsigned index from going below zero:
        // with n = 3 and i = 0, backwards gives (0 + 3 - 1) % 3 = 2.
        next = backwards ? (i + n - 1) % n : (i + 1) % n;
    } else if (backwards) {
        next = n - 1;
    }
    setFocus(order[next]);
}

void Stage::keyUp(std::uint32_t keyCode, std::uint32_t charCode) {
    KeyboardEvent e(KeyboardEvent::KEY_UP, keyCode, charCode);
    e.shiftKey = modifiers_.shift;
    e.ctrlKey = modifiers_.ctrl;
    e.altKey = modifiers_.alt;
    DisplayObjectPtr f = focus();
    (f ? *f : static_cast<DisplayObject&>(*this)).dispatchEvent(e);
}

void Stage::textInput(const std::string& utf8) {
    TextEvent e(TextEvent::TEXT_INPUT, utf8);
    DisplayObjectPtr f = focus();
    (f ? *f : static_cast<DisplayObject&>(*this)).dispatchEvent(e);
}

double Stage::mouseX() const {
    return pointer_->x();
}
double Stage::mouseY() const {
    return pointer_->y();
}
bool Stage::mouseIsDown() const {
    return pointer_->isDown();
}
Cursor Stage::currentCursor() const {
    return pointer_->cursor();
}

DisplayObjectPtr Stage::objectUnderPoint(double x, double y) const {
    return PointerInput::targetAt(*this, x, y);
}

// Works on a snapshot, so objects added by frame code wait for the next frame, and those destroyed
// or taken off the stage meanwhile are skipped.
void Stage::advanceFrame() {
    std::vector<std::weak_ptr<DisplayObject>> clips, listeners;
    collect(*this, clips, listeners);
    for (auto& w : clips) {
        auto o = w.lock();
        if (o && o->stage() == this) {
            // The cast holds because collect puts only MovieClips in this list.
            static_cast<MovieClip&>(*o).advance();
        }
    }
    for (auto& w : listeners) {
        auto o = w.lock();
        if (o && o->stage() == this) {
            Event e(Event::ENTER_FRAME);
            // The qualified name calls the base dispatcher directly, past any dispatchEvent that a
            // display class defines.
            o->EventDispatcher::dispatchEvent(e);
        }
    }
}

Rect Stage::localBounds() const {
    return {0, 0, double(width_), double(height_)};
}

}  // namespace rt
