/*
 * Declares the slot that sits between a features group and its arts. The feature shares ownership
 * of its arts and owns its colour set, while the links up to the group and from each art back to
 * the feature are bare pointers. Progress and completion reach listeners through the
 * LoadableContent base.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "avatar3D/A3DArt.h"
#include "avatar3D/A3DColorSet.h"
#include "avatar3D/AvatarDefinition.h"
#include "platform/core/Signal.h"
#include "utils/LoadableContent.h"

namespace velto {

class A3DFeaturesGroup;

// One dressable slot of an avatar with the arts that may fill it, one of them current.
class A3DFeature : public LoadableContent {
  public:
    static std::shared_ptr<A3DFeature> create(std::string name,
                                              AvatarDefinition::Options options = {});
    ~A3DFeature() override;

    const std::string& name() const { return name_; }
    const std::string& id() const { return id_; }
    const AvatarDefinition::Options& options() const { return options_; }
    // "" when the options do not hold it.
    std::string option(const std::string& key) const;
    const std::vector<A3DArtPtr>& arts() const { return arts_; }
    const A3DArtPtr& currentArt() const { return currentArt_; }
    void setCurrentArt(A3DArtPtr art);
    const A3DArtPtr& defaultArt() const { return defaultArt_; }
    // Null without a "colors" option and after unloadContent().
    A3DColorSet* colorSet() const { return colorSet_.get(); }
    A3DFeaturesGroup* group() const { return group_; }
    // Called by the group's addFeature(). The pointer is not owned, so it must be cleared or
    // replaced before the group goes away.
    void setGroup(A3DFeaturesGroup* g) { group_ = g; }

    A3DArtPtr addArt(std::string name, std::string id, std::string asset, bool isDefault = false,
                     AvatarDefinition::Options options = {});
    void randomize(const std::string& mode = "all");
    // The mode "editor" respects the editor's locks; other values draw freely.
    A3DArtPtr getRandomArt(const std::string& mode = "default");
    void prevArt();
    void nextArt();
    A3DArtPtr getArtByName(const std::string& name) const;
    bool setArtById(const std::string& id);
    bool setArtByName(const std::string& name);

    void loadContent(const rt::Value& args = {}, bool async = true) override;
    void unloadContent() override;
    std::string toString() const;

  protected:
    A3DFeature(std::string name, AvatarDefinition::Options options);

  private:
    void startArt(const A3DArtPtr& art);
    void onArtEvent(const LoadingEvent& e);
    bool lockedInEditor() const;

    std::string name_, id_;
    AvatarDefinition::Options options_;
    std::vector<A3DArtPtr> arts_;
    A3DArtPtr currentArt_, defaultArt_;
    std::unique_ptr<A3DColorSet> colorSet_;
    A3DFeaturesGroup* group_ = nullptr;
    // Arts whose loading was requested through this feature, each once; they form the base of the
    // progress average.
    std::vector<A3DArtPtr> started_;
    // One listener per entry of started_, cut off on unloading and destruction.
    std::vector<rt::Connection> connections_;
};
using A3DFeaturePtr = std::shared_ptr<A3DFeature>;

}  // namespace velto
