/*
 * Attaches named values to objects from outside, in a bag per object held in one static map. The
 * first set creates the bag; reads and clears never do.
 */
#include "utils/DynProps.h"

#include "platform/core/StaticResets.h"
#include "platform/core/WeakKeyMap.h"

namespace velto {

namespace {
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "DynProps", [] { DynProps::reset(); });
}  // namespace

namespace {
rt::WeakKeyMap<void, rt::Object>& bags() {
    static rt::WeakKeyMap<void, rt::Object> m;
    return m;
}
}  // namespace

rt::Value DynProps::get(const std::shared_ptr<void>& object, std::string_view key) {
    if (!object) {
        return rt::Value();
    }
    const rt::Object* bag = bags().find(object);
    if (!bag) {
        // An object without a bag reads as null, whereas a key missing from a bag reads as
        // whatever the bag returns.
        return rt::Value(nullptr);
    }
    return bag->get(key);
}

void DynProps::set(const std::shared_ptr<void>& object, const std::string& key, rt::Value value) {
    if (object) {
        bags()[object].set(key, std::move(value));
    }
}

void DynProps::clear(const std::shared_ptr<void>& object, std::optional<std::string_view> key) {
    rt::Object* bag = object ? bags().find(object) : nullptr;
    if (!bag) {
        return;
    }
    if (key) {
        // Erasing the last key leaves an empty bag, so hasBag still answers true.
        bag->erase(*key);
    } else {
        bags().erase(object);
    }
}

bool DynProps::hasBag(const std::shared_ptr<void>& object) {
    return bags().contains(object);
}

void DynProps::reset() {
    bags().clear();
}

}  // namespace velto
