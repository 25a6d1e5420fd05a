#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/display/Bitmap.h"

namespace velto {

// Stands a bitmap copy in for a display object (title and name fields), until the object leaves
// the stage.
class BitmapObject {
  public:
    // The copy, inserted just below the hidden object; null for an object without parent.
    static std::shared_ptr<rt::Bitmap> toBitmap(const rt::DisplayObjectPtr& object);
    // The copy standing in for the object, or null.
    static std::shared_ptr<rt::Bitmap> copyOf(const rt::DisplayObjectPtr& object);
    // Where copies are reported (the memory tracker), with "parent::object" as their name.
    static void setTracker(
        std::function<void(const std::shared_ptr<void>&, const std::string&)> fn);
    static void reset();
};

}  // namespace velto
