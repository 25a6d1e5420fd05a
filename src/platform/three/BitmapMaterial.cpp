/*
 * Keeps a picture and a tiling flag on top of Material. Both setters store the value and then call
 * changed(), and setProperty() and destroy() go through them.
 */
#include "platform/three/BitmapMaterial.h"

#include "platform/three/PropertyText.h"

namespace rt {

std::shared_ptr<BitmapMaterial> BitmapMaterial::create(BitmapDataPtr bitmap) {
    // The constructor is protected, so std::make_shared could not call it.
    return std::shared_ptr<BitmapMaterial>(new BitmapMaterial(Kind::BITMAP, std::move(bitmap)));
}

BitmapMaterial::BitmapMaterial(Kind kind, BitmapDataPtr bitmap)
    : Material(kind), bitmap_(std::move(bitmap)) {}

void BitmapMaterial::setBitmap(BitmapDataPtr b) {
    bitmap_ = std::move(b);
    changed();
}

void BitmapMaterial::setTiled(bool v) {
    tiled_ = v;
    changed();
}

// Includes the picture's own version, so its changes show without a setter call. Counts 2 and 5
// give 2000011.
std::uint64_t BitmapMaterial::version() const {
    // Mixed so that a new picture at an old picture's count still reads as a change.
    return Material::version() * 1000003u + (bitmap_ ? bitmap_->version() : 0);
}

void BitmapMaterial::destroy() {
    setBitmap(nullptr);
}

bool BitmapMaterial::setProperty(std::string_view name, std::string_view value) {
    if (name == "tiled") {
        setTiled(PropertyText::flag(value));
        return true;
    }
    return Material::setProperty(name, value);
}

}  // namespace rt
