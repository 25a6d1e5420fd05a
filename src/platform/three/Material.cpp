/*
 * Applies the text properties handled at this level and, for each name it recognises, raises the
 * version; an unknown name changes nothing.
 */
#include "platform/three/Material.h"

#include "platform/three/PropertyText.h"

namespace rt {

bool Material::setProperty(std::string_view name, std::string_view value) {
    if (name == "doubleSided") {
        doubleSided_ = PropertyText::flag(value);
    } else if (name == "smooth") {
        smooth_ = PropertyText::flag(value);
    } else if (name == "name") {
        name_ = std::string(value);
    } else {
        return false;
    }
    changed();
    return true;
}

}  // namespace rt
