/*
 * Parses a list of colours and keeps an index to the current one, which becomes 0 with the first
 * colour added.
 */
#include "avatar3D/A3DColorSet.h"

#include "platform/three/PropertyText.h"

namespace velto {

A3DColorSet::A3DColorSet(std::string_view text) {
    std::size_t start = 0;
    // The body runs at least once, so even an empty text adds one colour and the list is not empty
    // after construction.
    while (true) {
        auto end = text.find(';', start);
        double v = 0;
        // The range is checked before the cast, because converting a double outside 32 bits is
        // undefined.
        if (!rt::PropertyText::number(
                text.substr(start, end == text.npos ? text.npos : end - start), v) ||
            v < 0 || v > 4294967295.0) {
            v = 0;
        }
        addColor(std::uint32_t(v));
        if (end == text.npos) {
            break;
        }
        start = end + 1;
    }
}

std::uint32_t A3DColorSet::addColor(std::uint32_t color) {
    colors_.push_back(color);
    if (currentId_ < 0) {
        currentId_ = 0;
    }
    return color;
}

void A3DColorSet::setCurrentId(int id) {
    if (id >= 0 && id < numColors()) {
        currentId_ = id;
    }
}

std::uint32_t A3DColorSet::currentColor() const {
    return currentId_ >= 0 && currentId_ < numColors() ? colors_[std::size_t(currentId_)]
                                                       : UNDEFINED_COLOR;
}

}  // namespace velto
