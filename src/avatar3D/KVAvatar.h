#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "avatar3D/Avatar3D.h"
#include "avatar3D/AvatarProps.h"

namespace velto {

// The application's avatar model: it knows the description it wears, colours its skin,
// switches species, shows emotions and hides its shadow.
class KVAvatar : public Avatar3D {
  public:
    static const std::map<std::string, std::uint32_t, std::less<>>& SKINS_BY_SPECIES();

    static std::shared_ptr<KVAvatar> create(std::string name, std::string definitionPath);

    const AvatarProps& currentProps() const { return currentProps_; }
    // "M" or "F": the model's name without "avatar".
    std::string sexLetter() const;
    const std::vector<A3DFeaturePtr>& skinFeatures() const { return skinFeatures_; }
    const std::vector<A3DFeaturePtr>& speciesFeatures() const { return speciesFeatures_; }

    // Null (or before the model is ready) draws a random look instead.
    void loadAvatarProps(const AvatarProps* props = nullptr);
    void randomize(const std::string& mode = "all", std::optional<int> skin = std::nullopt);
    void setSkin(int skin = -1);
    std::uint32_t getColorAt(int skin = -1) const;
    std::uint32_t getSkinColor() const { return getColorAt(currentProps_.skin()); }
    void setSpecies(const std::string& species = "human");
    void setEmotion(const std::string& label = "NORMAL");
    void hideShadow();
    // The rest placement of this model, by its own sex whatever was selected before.
    void placeAtRest();
    double restY() const { return sexLetter() == "F" ? -90 : -100; }

    std::string currentSpecies() const override { return currentProps_.species(); }

  protected:
    KVAvatar(std::string name, std::string definitionPath);
    void onReady() override;

  private:
    // The live map of worn arts, the sex and the colour indexes go into the description.
    void recordDressing();

    AvatarProps currentProps_;
    std::vector<A3DFeaturePtr> skinFeatures_, speciesFeatures_;
};
using KVAvatarPtr = std::shared_ptr<KVAvatar>;

}  // namespace velto
