/*
 * Formats an animation event as text, showing whether an animation is attached.
 */
#include "utils/events/AnimationEvent.h"

namespace velto {

std::string AnimationEvent::toString() const {
    return "[AnimationEvent type=\"" + type_ +
           "\" animation=" + (animation_ ? "[object IAnimatable]" : "null") + "]";
}

}  // namespace velto
