#pragma once

#include <typeinfo>

#include "platform/display/DisplayObject.h"

namespace rt {

// dynamic_cast for walks of the display tree, which meet the same few types thousands of times
// a frame: the answer for the last type met (per target type and thread) is kept.
template <class T>
const T* castTo(const DisplayObject& o) {
    thread_local const std::type_info* type = nullptr;
    thread_local bool is = false;
    if (&typeid(o) != type) {
        is = dynamic_cast<const T*>(&o) != nullptr;
        type = &typeid(o);
    }
    return is ? static_cast<const T*>(&o) : nullptr;
}

template <class T>
T* castTo(DisplayObject& o) {
    return const_cast<T*>(castTo<T>(static_cast<const DisplayObject&>(o)));
}

}  // namespace rt
