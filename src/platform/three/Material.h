#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display/BitmapData.h"

namespace rt {

// What a mesh is painted with. Colours are 0xRRGGBB.
class Material {
  public:
    enum class Kind { COLOR, BITMAP, CLIP, COMPOSITE };

    virtual ~Material() = default;
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    // Both faces of a triangle are drawn.
    bool doubleSided() const { return doubleSided_; }
    void setDoubleSided(bool v) { doubleSided_ = v; }
    // Pictures are sampled between their pixels (bilinear) rather than at the nearest.
    bool smooth() const { return smooth_; }
    void setSmooth(bool v) { smooth_ = v; }

    // The picture it shows, or null (a colour, a composite).
    virtual BitmapDataPtr bitmap() const { return nullptr; }
    // Grows on every change of what it shows, its picture's pixels included.
    virtual std::uint64_t version() const { return version_; }
    // Called once on every render that draws it, before drawing.
    virtual void prepare() {}
    // Frees the picture; the material then shows nothing until given another.
    virtual void destroy() {}

    // Sets a property named by data ("doubleSided", "smooth", "tiled", "fillColor", "fillAlpha",
    // "transparent", "animated", "precise"...) from its text; false when this kind of material
    // has no such property or the text does not fit it. A flag takes any non-empty text as true.
    virtual bool setProperty(std::string_view name, std::string_view value);

  protected:
    explicit Material(Kind kind) : kind_(kind) {}
    void changed() { ++version_; }

  private:
    Kind kind_;
    std::string name_;
    bool doubleSided_ = false;
    bool smooth_ = true;
    std::uint64_t version_ = 1;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace rt
