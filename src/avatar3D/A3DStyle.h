#pragma once

#include <memory>
#include <string>
#include <vector>

#include "avatar3D/A3DFeaturesGroup.h"
#include "platform/core/Value.h"
#include "utils/LoadableContent.h"

namespace velto {

class LoadingQueue;

// All feature groups of one avatar and the live map of the arts worn now.
class A3DStyle : public LoadableContent {
  public:
    static constexpr const char* RANDOM_ALL = "all";
    static constexpr const char* RANDOM_DEFAULT = "all";
    static constexpr const char* RANDOM_EDITOR = "editor";

    static std::shared_ptr<A3DStyle> create();
    ~A3DStyle() override;

    A3DFeaturesGroupPtr addGroup(std::string name, Avatar3D* avatar, std::string targetName = "",
                                 std::string materialName = "",
                                 AvatarDefinition::Options options = {});
    const std::vector<A3DFeaturesGroupPtr>& groups() const { return groups_; }
    int numGroups() const { return int(groups_.size()); }
    // Feature id to art id; one object for the style's life, entries replaced, never removed.
    const rt::Value& currentStyle() const { return currentStyle_; }

    // Dresses from a style map laid over the defaults; null draws at random. Every feature
    // is reset first, so that nothing of an earlier dressing stays on.
    void load(const rt::Value& styleMap);
    void randomize(const std::string& mode = RANDOM_ALL);
    void update();
    void saveCurrentFeature(const std::string& featureId, const std::string& artId);

    A3DFeaturePtr getFeatureById(const std::string& id) const;
    A3DFeaturePtr getFeatureByName(const std::string& name) const;
    std::vector<A3DFeaturePtr> getFeaturesByPartName(const std::string& part) const;

    void loadContent(const rt::Value& args = {}, bool async = true) override;
    void unloadContent() override;

  protected:
    A3DStyle();

  private:
    std::vector<A3DFeaturesGroupPtr> groups_;
    rt::Value currentStyle_;
    std::shared_ptr<LoadingQueue> queue_;
    rt::Connection queueConnection_;
};
using A3DStylePtr = std::shared_ptr<A3DStyle>;

}  // namespace velto
