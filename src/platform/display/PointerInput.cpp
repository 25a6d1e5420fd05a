/*
 * Turns raw pointer positions into events on the display tree. Moves, presses and releases store
 * the position and button state, find the target under the point and settle the over and out
 * events before sending their own event, which goes to the stage when there is no target. A press
 * is remembered so that the release can tell a click, a release outside or a swipe. Objects are
 * held weakly between calls, so the pointer state keeps none of them alive.
 */
#include "platform/display/PointerInput.h"

#include <cmath>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Sprite.h"
#include "platform/display/Stage.h"
#include "platform/display/SwipeEvent.h"

namespace rt {

namespace {
// With hit false the search goes on to what lies below. A hit with a null target means that
// something is there which can't take events itself, so the container around it may take them.
struct Hit {
    bool hit = false;
    DisplayObject* target = nullptr;
};

bool inside(const DisplayObject& o, Point global) {
    Point p = o.globalToLocal(global);
    return o.hitTestContent(p.x, p.y);
}

// Whether a stage point is on what an object paints (children included).
bool onShape(const DisplayObject& o, Point global) {
    return o.hitTestPoint(global.x, global.y, true);
}

Hit findTarget(const DisplayObject& o, Point global) {
    if (!o.visible() || o.isMask()) {
        return {};
    }
    if (auto m = o.mask(); m && !onShape(*m, global)) {
        return {};
    }
    auto self = const_cast<DisplayObject*>(&o);
    auto* c = dynamic_cast<const DisplayObjectContainer*>(&o);
    if (!c) {
        if (!inside(o, global)) {
            return {};
        }
        // A plain shape inside a button sprite ends here: it stops the search and leaves the
        // sprite to become the target. An interactive object with the mouse disabled is a miss
        // instead, and the search goes on below it.
        if (!o.isInteractive()) {
            return {true, nullptr};
        }
        return o.mouseEnabled() ? Hit{true, self} : Hit{};
    }
    auto* sprite = dynamic_cast<const Sprite*>(&o);
    DisplayObjectPtr area = sprite ? sprite->hitArea() : nullptr;
    const auto& kids = c->children();
    // Runs from the last child, the topmost, downwards. The first one hit decides, and its lower
    // siblings are not asked.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        if ((*it).get() == area.get()) {
            continue;
        }
        Hit h = findTarget(**it, global);
        if (!h.hit) {
            continue;
        }
        if (h.target && c->mouseChildren()) {
            return h;
        }
        if (area) {
            break;  // with a hit area, only the area counts for the sprite itself
        }
        return o.mouseEnabled() ? Hit{true, self} : Hit{};
    }
    // Reached when no child was hit, or when a hit area overrides a child that could not take the
    // event.
    bool own = area ? onShape(*area, global) : inside(o, global);
    if (!own) {
        return {};
    }
    return o.mouseEnabled() ? Hit{true, self} : Hit{};
}

DisplayObjectPtr lock(DisplayObject* o) {
    return o ? o->weak_from_this().lock() : nullptr;
}

// The object and its ancestors up to the stage (excluded).
std::vector<DisplayObject*> chainOf(DisplayObject* o) {
    // Innermost first. The stage is left out, so it gets no roll events.
    std::vector<DisplayObject*> v;
    for (; o && !dynamic_cast<Stage*>(o); o = o->parent()) {
        v.push_back(o);
    }
    return v;
}
}  // namespace

DisplayObjectPtr PointerInput::targetAt(const Stage& stage, double x, double y) {
    const auto& kids = stage.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        Hit h = findTarget(**it, {x, y});
        if (h.hit) {
            // A null target still ends the search: a non-interactive object directly on the stage
            // covers what is under it, and the stage gets the event.
            return lock(h.target);
        }
    }
    return nullptr;
}

DisplayObjectPtr PointerInput::currentTarget(double x, double y) const {
    return targetAt(stage_, x, y);
}

void PointerInput::dispatchMouse(DisplayObject& target, const char* type, DisplayObject* related,
                                 int delta, bool bubbles) {
    MouseEvent e(type, bubbles);
    // Position and button come from the members, so callers store the new ones first. Events sent
    // by leave() carry the last known position.
    e.stageX = x_;
    e.stageY = y_;
    Point local = target.globalToLocal({x_, y_});
    e.localX = local.x;
    e.localY = local.y;
    e.buttonDown = down_;
    e.shiftKey = stage_.modifiers().shift;
    e.ctrlKey = stage_.modifiers().ctrl;
    e.altKey = stage_.modifiers().alt;
    e.delta = delta;
    e.relatedObject = related;
    target.dispatchEvent(e);
}

void PointerInput::updateOver(const DisplayObjectPtr& target) {
    DisplayObjectPtr old = over_.lock();
    if (old == target) {
        return;
    }
    // Stored before any event goes out, so that a listener causing another update compares with
    // the new target.
    over_ = target;
    // An object already taken off this stage gets no out events.
    DisplayObject* oldRaw = old && old->stage() == &stage_ ? old.get() : nullptr;
    std::vector<DisplayObject*> oldChain = chainOf(oldRaw);
    std::vector<DisplayObject*> newChain = chainOf(target.get());
    auto inChain = [](const std::vector<DisplayObject*>& v, DisplayObject* o) {
        return std::find(v.begin(), v.end(), o) != v.end();
    };
    // The chains hold raw pointers; these references keep their objects alive if a listener drops
    // one.
    std::vector<DisplayObjectPtr> keep;
    for (auto* o : oldChain) {
        keep.push_back(o->weak_from_this().lock());
    }
    for (auto* o : newChain) {
        keep.push_back(o->weak_from_this().lock());
    }
    if (oldRaw) {
        dispatchMouse(*oldRaw, MouseEvent::MOUSE_OUT, target.get());
        for (auto* o : oldChain) {
            // Going from button a to button b in one panel rolls out of a and over b, while the
            // panel, being in both chains, gets no roll event. Bubbling is off because each object
            // concerned is sent its own.
            if (!inChain(newChain, o)) {
                dispatchMouse(*o, MouseEvent::ROLL_OUT, target.get(), 0, false);
            }
        }
    }
    if (target) {
        // Outermost first, the reverse of rolling out.
        for (auto it = newChain.rbegin(); it != newChain.rend(); ++it) {
            if (!inChain(oldChain, *it)) {
                dispatchMouse(**it, MouseEvent::ROLL_OVER, oldRaw, 0, false);
            }
        }
        dispatchMouse(*target, MouseEvent::MOUSE_OVER, oldRaw);
    }
}

void PointerInput::move(double x, double y) {
    x_ = x;
    y_ = y;
    inside_ = true;
    DisplayObjectPtr t = currentTarget(x, y);
    updateOver(t);
    dispatchMouse(t ? *t : static_cast<DisplayObject&>(stage_), MouseEvent::MOUSE_MOVE);
}

void PointerInput::down(double x, double y) {
    x_ = x;
    y_ = y;
    inside_ = true;
    down_ = true;
    DisplayObjectPtr t = currentTarget(x, y);
    updateOver(t);
    pressed_ = t;
    pressX_ = x;
    pressY_ = y;
    pressTime_ = Clock::current().now();
    // The closest object from the target upwards that accepts focus, or null when none does. It is
    // set before MOUSE_DOWN goes out, so a listener can still move the focus.
    DisplayObjectPtr focus;
    for (DisplayObject* o = t.get(); o; o = o->parent()) {
        if (o->acceptsFocus()) {
            focus = o->weak_from_this().lock();
            break;
        }
    }
    stage_.setFocus(focus);
    dispatchMouse(t ? *t : static_cast<DisplayObject&>(stage_), MouseEvent::MOUSE_DOWN);
}

void PointerInput::up(double x, double y) {
    x_ = x;
    y_ = y;
    bool wasDown = down_;
    down_ = false;
    DisplayObjectPtr t = currentTarget(x, y);
    updateOver(t);
    DisplayObject& target = t ? *t : static_cast<DisplayObject&>(stage_);
    auto keepTarget = t;
    dispatchMouse(target, MouseEvent::MOUSE_UP);
    // A release without a known press ends here, with no click or swipe.
    if (!wasDown) {
        return;
    }
    DisplayObjectPtr pressed = pressed_.lock();
    pressed_.reset();
    bool pressedStage = !pressed && !t;
    if (pressed == t || pressedStage) {
        dispatchMouse(target, MouseEvent::CLICK);
        double now = Clock::current().now();
        // The second click sends CLICK and then DOUBLE_CLICK. Forgetting it afterwards makes a
        // third one start afresh: clicks at 0, 300 and 600 ms give one double click, at 300.
        if (t && t->doubleClickEnabled() && lastClick_.lock() == t &&
            now - lastClickTime_ <= DOUBLE_CLICK_MS) {
            dispatchMouse(target, MouseEvent::DOUBLE_CLICK);
            lastClick_.reset();
        } else {
            lastClick_ = t;
            lastClickTime_ = now;
        }
    } else if (pressed && pressed->stage() == &stage_) {
        dispatchMouse(*pressed, MouseEvent::RELEASE_OUTSIDE);
    }
    double dx = x - pressX_, dy = y - pressY_;
    double dt = Clock::current().now() - pressTime_;
    // Judged apart from clicks, so one release can give both. A drag of dx -80 and dy 30 in 200 ms
    // is about 85 long and mostly horizontal, so it reads as LEFT; equal distances count as
    // horizontal.
    if (dt <= SWIPE_MAX_MS && std::hypot(dx, dy) >= SWIPE_MIN_DISTANCE) {
        using D = SwipeEvent::Direction;
        D dir = std::fabs(dx) >= std::fabs(dy) ? (dx > 0 ? D::RIGHT : D::LEFT)
                                               : (dy > 0 ? D::DOWN : D::UP);
        SwipeEvent e(dir);
        e.stageX = pressX_;
        e.stageY = pressY_;
        DisplayObject& at =
            pressed && pressed->stage() == &stage_ ? *pressed : static_cast<DisplayObject&>(stage_);
        at.dispatchEvent(e);
    }
}

void PointerInput::wheel(double x, double y, int delta) {
    x_ = x;
    y_ = y;
    DisplayObjectPtr t = currentTarget(x, y);
    dispatchMouse(t ? *t : static_cast<DisplayObject&>(stage_), MouseEvent::MOUSE_WHEEL, nullptr,
                  delta);
}

void PointerInput::leave() {
    // The button state and the pressed object stay, so a release after leaving still completes the
    // press.
    inside_ = false;
    updateOver(nullptr);
}

Cursor PointerInput::cursor() const {
    if (!inside_) {
        return Cursor::ARROW;
    }
    DisplayObjectPtr t = over_.lock();
    for (DisplayObject* o = t.get(); o; o = o->parent()) {
        Cursor c = o->cursor();
        // AUTO defers to the parent, so a button's cursor also holds over its children that set
        // none.
        if (c != Cursor::AUTO) {
            return c;
        }
    }
    return Cursor::ARROW;
}

}  // namespace rt
