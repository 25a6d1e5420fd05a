#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "avatar3D/AvatarDefinition.h"
#include "avatar3D/Item.h"
#include "platform/display/BitmapData.h"
#include "platform/symbols/SymbolLibrary.h"
#include "platform/three/ColladaModel.h"
#include "platform/three/Material.h"
#include "utils/LoadableContent.h"

namespace velto {

class A3DFeature;

// One choice of a feature: a colour, a picture, a clip, a model file or a library class, made
// into a material or a 3D object.
class A3DArt : public LoadableContent {
  public:
    static constexpr const char* TYPE_COLOR_MATERIAL = "TYPE/COLOR_MATERIAL";
    static constexpr const char* TYPE_BITMAP_MATERIAL = "TYPE/BITMAP_MATERIAL";
    static constexpr const char* TYPE_MOVIE_MATERIAL = "TYPE/MOVIE_MATERIAL";
    static constexpr const char* TYPE_OBJECT3D = "TYPE/OBJECT3D";
    static constexpr const char* TYPE_UNDEFINED = "TYPE/UNDEFINED";
    static constexpr const char* TEMPORARY_COLOR = "TEMPORARY/COLOR";
    static constexpr const char* TEMPORARY_BITMAP_URL = "TEMPORARY/BITMAP_URL";
    static constexpr const char* TEMPORARY_MOVIE_URL = "TEMPORARY/MOVIE_URL";
    static constexpr const char* TEMPORARY_OBJECT3D_URL = "TEMPORARY/OBJECT3D_URL";

    static std::shared_ptr<A3DArt> create(std::string name, std::string id, std::string asset,
                                          bool isDefault = false,
                                          AvatarDefinition::Options options = {});

    const std::string& name() const { return name_; }
    const std::string& id() const { return id_; }
    bool isDefault() const { return isDefault_; }
    const AvatarDefinition::Options& options() const { return options_; }
    // The definition's asset text.
    const std::string& assetText() const { return assetText_; }
    const std::string& type() const { return type_; }
    double proba() const { return proba_; }
    const std::string& itemId() const { return itemId_; }
    // The catalogue item, looked up until found.
    ItemPtr item();
    const std::string& species() const { return species_; }
    A3DFeature* feature() const { return feature_; }
    void setFeature(A3DFeature* f) { feature_ = f; }
    const std::string& filename() const { return filename_; }

    const rt::MaterialPtr& material() const { return material_; }
    const std::shared_ptr<rt::ColladaModel>& object() const { return object_; }
    bool isMaterial() const;
    bool isObject3D() const { return type_ == TYPE_OBJECT3D; }

    void loadContent(const rt::Value& args = {}, bool async = true) override;
    void unloadContent() override;
    // Whether its file is on its way.
    bool isLoading() const { return loadingFile_; }
    // Builds the material of a remembered class, or again that of a picture file.
    void loadGraphic();
    // Drops a picture or clip material while the art is not worn.
    void unloadGraphic();
    void resetBitmap();
    // Multiplies the material's colours by the tint (a colour material is not tinted).
    void tint(std::uint32_t rgb);
    bool canBeUsedBySpecies(const std::string& species) const;
    std::string toString() const;

  protected:
    A3DArt(std::string name, std::string id, std::string asset, bool isDefault,
           AvatarDefinition::Options options);

  private:
    void resolve();
    void build(const std::shared_ptr<class Asset>& file);
    void assignOptions();
    void finish();

    std::string name_, id_, assetText_;
    bool isDefault_;
    AvatarDefinition::Options options_;
    std::string type_;
    double proba_ = 0;
    std::string itemId_, species_;
    ItemPtr item_;
    A3DFeature* feature_ = nullptr;
    std::string filename_;
    std::uint32_t color_ = 0;
    // A class of an item library or of the application, made on demand.
    std::shared_ptr<rt::SymbolLibrary> classLibrary_;
    std::string className_;
    bool applicationClass_ = false;
    rt::MaterialPtr material_;
    std::shared_ptr<rt::ColladaModel> object_;
    rt::BitmapDataPtr defaultBitmap_;
    // The picture a file gave, kept so that its material can be made again.
    rt::BitmapDataPtr fileBitmap_;
    bool loadingFile_ = false;
};
using A3DArtPtr = std::shared_ptr<A3DArt>;

}  // namespace velto
