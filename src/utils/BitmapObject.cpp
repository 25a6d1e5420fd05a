/*
 * Draws a display object into a bitmap, puts that in the object's place and hides the object.
 * toBitmap() records each copy in a map keyed weakly by the object, and a listener on the object's
 * removal from the stage calls deleteCopy() to undo the record. An optional tracker is told of
 * each new copy.
 */
#include "utils/BitmapObject.h"

#include <cmath>

#include "platform/core/StaticResets.h"
#include "platform/core/WeakKeyMap.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/display/Event.h"
#include "platform/render/DrawToBitmap.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "BitmapObject", [] { BitmapObject::reset(); });
}  // namespace

namespace {
struct Copy {
    std::shared_ptr<rt::Bitmap> bitmap;
    rt::Connection removed;
};

rt::WeakKeyMap<rt::DisplayObject, Copy>& copies() {
    static rt::WeakKeyMap<rt::DisplayObject, Copy> m;
    return m;
}

std::function<void(const std::shared_ptr<void>&, const std::string&)>& tracker() {
    static std::function<void(const std::shared_ptr<void>&, const std::string&)> fn;
    return fn;
}

void deleteCopy(const rt::DisplayObjectPtr& object) {
    Copy* c = copies().find(object);
    if (!c) {
        return;
    }
    // `c` points into the map, so the listener, pixels and parent link are dealt with first and
    // the entry is erased last.
    c->removed.disconnect();
    if (auto data = c->bitmap->bitmapData()) {
        data->dispose();
    }
    if (auto* parent = c->bitmap->parent()) {
        parent->removeChild(c->bitmap.get());
    }
    copies().erase(object);
}
}  // namespace

std::shared_ptr<rt::Bitmap> BitmapObject::toBitmap(const rt::DisplayObjectPtr& object) {
    if (!object || !object->parent()) {
        return nullptr;
    }
    // An object has at most one copy, so an earlier one goes before the new one is drawn.
    deleteCopy(object);
    rt::DisplayObjectContainer* parent = object->parent();
    rt::Rect b = object->getBounds(object.get());
    auto data =
        rt::BitmapData::create(static_cast<int>(b.width), static_cast<int>(b.height), true, 0);
    // Shifts the top left corner of the bounds to the bitmap's origin: bounds starting at (-2, 3)
    // are moved by (2, -3).
    rt::drawToBitmap(*data, *object, rt::Matrix::translation(-b.x, -b.y));
    auto bitmap = rt::Bitmap::create(data, true);
    // Inserting at the object's own index pushes the object up: with the object at 3, the copy
    // takes 3 and the object moves to 4.
    parent->addChildAt(bitmap, parent->getChildIndex(object.get()));
    bitmap->setPosition(object->x(), object->y());
    bitmap->setRotation(object->rotation());
    Copy copy{bitmap, {}};
    std::weak_ptr<rt::DisplayObject> weak = object;
    copy.removed = object->addEventListener(rt::Event::REMOVED_FROM_STAGE, [weak](rt::Event& e) {
        auto o = weak.lock();
        // Reacts only when the object itself is the target of the event.
        if (o && e.target() == o.get()) {
            deleteCopy(o);
        }
    });
    copies().set(object, std::move(copy));
    if (tracker()) {
        tracker()(bitmap, parent->name() + "::" + object->name());
    }
    // Hidden only after it has been drawn.
    object->setVisible(false);
    return bitmap;
}

std::shared_ptr<rt::Bitmap> BitmapObject::copyOf(const rt::DisplayObjectPtr& object) {
    Copy* c = copies().find(object);
    return c ? c->bitmap : nullptr;
}

void BitmapObject::setTracker(
    std::function<void(const std::shared_ptr<void>&, const std::string&)> fn) {
    tracker() = std::move(fn);
}

void BitmapObject::reset() {
    // Only the records go; the bitmaps stay with their parents. A listener that still fires finds
    // no entry and does nothing.
    copies().clear();
    tracker() = nullptr;
}

}  // namespace velto
