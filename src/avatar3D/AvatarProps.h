#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Value.h"

namespace velto {

// A player's avatar description, carried everywhere as a small JSON text: the art worn by each
// feature, the species, the skin shade and the sex. Defaults are drawn anew at every reading.
class AvatarProps {
  public:
    explicit AvatarProps(std::string_view text = "");
    // Reads the text again into this description.
    void save(std::string_view text);

    // Feature id to art id, both texts; null when the model is to draw a random style.
    const rt::Value& style() const { return style_; }
    void setStyle(rt::Value style) { style_ = std::move(style); }
    // Feature id to colour index of its colour set, so that a drawn tint comes back.
    const rt::Value& colors() const { return colors_; }
    void setColors(rt::Value colors) { colors_ = std::move(colors); }
    const std::string& species() const { return species_; }
    void setSpecies(std::string s) { species_ = std::move(s); }
    // run, warm and danse, and whatever else was given; setting merges.
    const rt::Value& animations() const { return animations_; }
    void setAnimations(const rt::Value& members);
    int skin() const { return skin_; }
    void setSkin(int s) { skin_ = s; }
    int version() const { return version_; }
    void setVersion(int v) { version_ = v; }
    const std::string& sexe() const { return sexe_; }
    void setSexe(std::string s) { sexe_ = std::move(s); }

    std::string toString() const;
    AvatarProps clone() const { return AvatarProps(toString()); }

  private:
    static int wholeNumber(const rt::Value& v);

    rt::Value style_ = nullptr;
    rt::Value colors_ = nullptr;
    std::string species_;
    rt::Value animations_;
    int skin_ = 0;
    int version_ = 0;
    std::string sexe_;
};

}  // namespace velto
