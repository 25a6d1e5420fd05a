#pragma once

#include <vector>

#include "platform/three/Material.h"

namespace rt {

// Materials stacked in the order added, the first at the bottom. Drawing flattens them into
// one picture (the size of the largest), kept until one of them changes.
class CompositeMaterial : public Material {
  public:
    static std::shared_ptr<CompositeMaterial> create();

    void addMaterial(MaterialPtr m);
    void removeMaterial(const Material& m);
    void removeAllMaterials();
    const std::vector<MaterialPtr>& materials() const { return materials_; }

    std::uint64_t version() const override;
    void prepare() override;

    // What the stack shows: a picture of premultiplied pixels, or (when no member has a
    // picture) one premultiplied colour. Up to date after prepare().
    struct Flat {
        std::vector<std::uint32_t> pixels;
        int width = 0, height = 0;
        std::uint32_t color = 0;
    };
    const Flat& flat() const { return flat_; }

  protected:
    CompositeMaterial() : Material(Kind::COMPOSITE) {}

  private:
    void flatten();

    std::vector<MaterialPtr> materials_;
    Flat flat_;
    std::uint64_t flatVersion_ = 0;
};

}  // namespace rt
