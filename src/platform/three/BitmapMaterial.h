/*
 * Declares a material whose version depends on both its own settings and the picture it holds.
 */
#pragma once

#include "platform/three/Material.h"

namespace rt {

// A picture, stretched over the mesh's texture coordinates (repeated when tiled).
class BitmapMaterial : public Material {
  public:
    // The picture may be null and set later.
    static std::shared_ptr<BitmapMaterial> create(BitmapDataPtr bitmap = nullptr);

    BitmapDataPtr bitmap() const override { return bitmap_; }
    void setBitmap(BitmapDataPtr b);
    bool tiled() const { return tiled_; }
    void setTiled(bool v);

    std::uint64_t version() const override;
    void destroy() override;
    bool setProperty(std::string_view name, std::string_view value) override;

  protected:
    // Takes the kind as a parameter so that a derived class can pass its own.
    BitmapMaterial(Kind kind, BitmapDataPtr bitmap);

  private:
    // Null by default and after destroy(), so users of bitmap() must check it.
    BitmapDataPtr bitmap_;
    bool tiled_ = false;
};

}  // namespace rt
