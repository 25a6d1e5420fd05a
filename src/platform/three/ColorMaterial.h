/*
 * Declares a material whose entire look is one RGB value and an opacity, both kept in range by the
 * constructor and the setters.
 */
#pragma once

#include "platform/three/Material.h"

namespace rt {

// One colour, whose fill can change.
class ColorMaterial : public Material {
  public:
    static std::shared_ptr<ColorMaterial> create(std::uint32_t fillColor = 0xFF00FF,
                                                 double fillAlpha = 1);

    std::uint32_t fillColor() const { return fillColor_; }
    void setFillColor(std::uint32_t rgb);
    double fillAlpha() const { return fillAlpha_; }
    void setFillAlpha(double a);

    bool setProperty(std::string_view name, std::string_view value) override;

  protected:
    ColorMaterial(std::uint32_t fillColor, double fillAlpha);

  private:
    // Holds 0xRRGGBB; a top byte in the input is masked off.
    std::uint32_t fillColor_;
    double fillAlpha_;
};

}  // namespace rt
