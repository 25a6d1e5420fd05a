/*
 * Keeps an ordered list of shared child pointers in step with each child's back pointer to its
 * parent. Additions go through addChildAt and removals through detach, which send ADDED and
 * REMOVED and pass on stage changes. Listeners run inside these calls and may alter the tree, so
 * both check the state again afterwards. Reordering sends neither event. Lookups by index, name or
 * dotted path return null on a miss, while throwMissing turns a miss into a logged exception.
 */
#include "platform/display/DisplayObjectContainer.h"

#include <algorithm>

#include "platform/core/Diagnostics.h"
#include "platform/display/Stage.h"

namespace rt {

std::shared_ptr<DisplayObjectContainer> DisplayObjectContainer::create() {
    return std::shared_ptr<DisplayObjectContainer>(new DisplayObjectContainer());
}

DisplayObjectContainer::~DisplayObjectContainer() {
    // A child that outlives its container (held elsewhere) must not point back at it.
    for (auto& c : children_) {
        if (c && c->parent_ == this) {
            c->parent_ = nullptr;
        }
    }
}

DisplayObjectPtr DisplayObjectContainer::addChild(DisplayObjectPtr child) {
    return addChildAt(std::move(child), numChildren());
}

DisplayObjectPtr DisplayObjectContainer::addChildAt(DisplayObjectPtr child, int index) {
    if (!child) {
        return nullptr;
    }
    // The walk starts at this container itself, so adding it to itself is refused as well as
    // adding a parent or grandparent. Either would close a loop in the parent chain, and walks
    // such as this one or contains() would not end.
    for (const DisplayObject* p = this; p; p = p->parent()) {
        if (p == child.get()) {
            Diagnostics::error(
                "[DisplayObjectContainer::addChildAt] a container cannot hold itself "
                "or one of its ancestors");
            return nullptr;
        }
    }
    if (child->parent() == this) {
        // The child is already counted, so the last slot is numChildren() - 1: addChild on a list
        // of three passes 3, which becomes 2, the top.
        setChildIndex(child.get(), std::min(index, numChildren() - 1));
        return child;
    }
    if (auto* old = child->parent()) {
        old->detach(old->getChildIndex(child.get()), true);
    }
    // Clamped only now, because listeners run by the detach above may have changed the size of
    // this list.
    index = std::clamp(index, 0, numChildren());
    children_.insert(children_.begin() + index, child);
    child->setParent(this);
    invalidate();
    Event added(Event::ADDED, true);
    child->dispatchEvent(added);
    // An ADDED listener may have removed the child or moved it elsewhere, so the stage is
    // announced only if the child is still here.
    if (stage() && child->parent() == this) {
        child->notifyStage(stage(), true);
    }
    return child;
}

// Sends REMOVED while the child is still in the list and linked to its parent, and unlinks it
// afterwards. With dispatch false it skips both the event and the stage notice.
void DisplayObjectContainer::detach(int index, bool dispatch) {
    if (index < 0 || index >= numChildren()) {
        return;
    }
    // This copy keeps the child alive through its listeners and the erase, even if the list held
    // the last other reference.
    DisplayObjectPtr child = children_[index];
    if (dispatch) {
        Event removed(Event::REMOVED, true);
        child->dispatchEvent(removed);
        if (child->stage()) {
            child->notifyStage(child->stage(), false);
        }
    }
    // A listener may have moved the child already.
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        children_.erase(it);
        child->setParent(nullptr);
        invalidate();
    }
}

DisplayObjectPtr DisplayObjectContainer::removeChild(DisplayObject* child) {
    int i = getChildIndex(child);
    if (i < 0) {
        return nullptr;
    }
    // Taken before detach drops the list's reference, so the caller still receives the child.
    DisplayObjectPtr keep = children_[i];
    detach(i, true);
    return keep;
}

DisplayObjectPtr DisplayObjectContainer::removeChildAt(int index) {
    if (index < 0 || index >= numChildren()) {
        return nullptr;
    }
    DisplayObjectPtr keep = children_[index];
    detach(index, true);
    return keep;
}

void DisplayObjectContainer::removeChildren() {
    // Emptiness is tested on every round instead of counting up front, since REMOVED listeners may
    // remove or add children themselves.
    while (!children_.empty()) {
        detach(0, true);
    }
}

bool DisplayObjectContainer::contains(const DisplayObject* o) const {
    for (; o; o = o->parent()) {
        if (o == this) {
            return true;
        }
    }
    return false;
}

const DisplayObjectPtr& DisplayObjectContainer::getChildAt(int index) const {
    // The return type is a reference, so a miss needs a null pointer that outlives the call. A
    // reference to a real slot holds only until the list changes.
    static const DisplayObjectPtr none;
    if (index < 0 || index >= numChildren()) {
        return none;
    }
    return children_[index];
}

int DisplayObjectContainer::getChildIndex(const DisplayObject* child) const {
    for (int i = 0; i < numChildren(); ++i) {
        if (children_[i].get() == child) {
            return i;
        }
    }
    return -1;
}

void DisplayObjectContainer::setChildIndex(DisplayObject* child, int index) {
    int from = getChildIndex(child);
    if (from < 0) {
        return;
    }
    index = std::clamp(index, 0, numChildren() - 1);
    if (from == index) {
        return;
    }
    DisplayObjectPtr keep = children_[from];
    children_.erase(children_.begin() + from);
    // The index is the final position, counted after the erase: in [A, B, C], moving A to 2 leaves
    // [B, C] and then gives [B, C, A].
    children_.insert(children_.begin() + index, keep);
    invalidate();
}

void DisplayObjectContainer::swapChildren(DisplayObject* a, DisplayObject* b) {
    // An object that is not a child gives -1, which swapChildrenAt ignores.
    swapChildrenAt(getChildIndex(a), getChildIndex(b));
}

void DisplayObjectContainer::swapChildrenAt(int a, int b) {
    if (a < 0 || b < 0 || a >= numChildren() || b >= numChildren()) {
        return;
    }
    std::swap(children_[a], children_[b]);
    invalidate();
}

DisplayObjectPtr DisplayObjectContainer::getChildByName(std::string_view name) const {
    for (auto& c : children_) {
        if (c->name() == name) {
            return c;
        }
    }
    return nullptr;
}

// Resolves one name per round: for "menu.ok" it finds menu among this container's children, steps
// into it and looks for ok there. Where siblings share a name, the lowest index wins.
DisplayObjectPtr DisplayObjectContainer::findPath(std::string_view path) const {
    const DisplayObjectContainer* at = this;
    DisplayObjectPtr found;
    while (true) {
        auto dot = path.find('.');
        std::string_view part = path.substr(0, dot);
        if (!at) {
            return nullptr;
        }
        found = at->getChildByName(part);
        if (!found || dot == std::string_view::npos) {
            return found;
        }
        // Null when the child found is no container, so a path that goes on below it ends in null
        // on the next round.
        at = dynamic_cast<const DisplayObjectContainer*>(found.get());
        path.remove_prefix(dot + 1);
    }
}

Rect DisplayObjectContainer::localBounds() const {
    return getBounds(this);
}

std::string DisplayObjectContainer::describe() const {
    return name().empty() ? std::string("container") : name();
}

void DisplayObjectContainer::throwMissing(std::string_view path, bool wrongType) const {
    std::string msg = describe() + (wrongType ? ": child of another class at '" : ": no child '") +
                      std::string(path) + "'";
    Diagnostics::error("[DisplayObjectContainer::findChild] " + msg);
    throw MissingChildError(msg);
}

}  // namespace rt
