/*
 * Keeps the features of one avatar group in a map keyed by layer, so that walking them goes from
 * the lowest layer up. A3DStyle makes such groups through create, asks them for features by id or
 * name, and passes randomizing, updating and unloading on to them. The progress value inherited
 * from LoadableContent tells A3DStyle whether a group still has to be queued for loading.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include "avatar3D/A3DFeature.h"
#include "avatar3D/AvatarDefinition.h"
#include "platform/three/Node3D.h"
#include "utils/LoadableContent.h"

namespace velto {

// Only a pointer to the avatar is used here, so the header does without the full type.
class Avatar3D;
class LoadingQueue;

// The features of one group by layer, composed into the material of the node it dresses.
class A3DFeaturesGroup : public LoadableContent {
  public:
    static std::shared_ptr<A3DFeaturesGroup> create(std::string name, Avatar3D* avatar,
                                                    std::string targetName = "",
                                                    std::string materialName = "",
                                                    AvatarDefinition::Options options = {});
    ~A3DFeaturesGroup() override;

    const std::string& name() const { return name_; }
    Avatar3D* avatar() const { return avatar_; }
    const std::string& targetName() const { return targetName_; }
    const rt::Node3DPtr& target() const { return target_; }
    const std::string& materialName() const { return materialName_; }
    const AvatarDefinition::Options& options() const { return options_; }
    // By layer, lowest first.
    const std::map<int, A3DFeaturePtr>& features() const { return features_; }
    int numFeatures() const { return numFeatures_; }

    // At `layer` or the next free layer above it; returns the layer used.
    int addFeature(const A3DFeaturePtr& feature, int layer = 0);
    A3DFeaturePtr getFeatureByName(const std::string& name) const;
    // Null has to mean "not in this group": A3DStyle asks its groups in turn and takes the first
    // hit.
    A3DFeaturePtr getFeatureById(const std::string& id) const;
    void randomize(const std::string& mode = "all");
    // Composes the worn arts into the target's material.
    void update();

    void loadContent(const rt::Value& args = {}, bool async = true) override;
    void unloadContent() override;
    std::string toString() const;

  protected:
    A3DFeaturesGroup(std::string name, Avatar3D* avatar, std::string targetName,
                     std::string materialName, AvatarDefinition::Options options);

  private:
    void resolveTarget();

    std::string name_;
    // Not owned. Avatar3D passes itself in and holds the style that holds the groups, so the
    // avatar has to outlive them.
    Avatar3D* avatar_;
    std::string targetName_;
    rt::Node3DPtr target_;
    std::string materialName_;
    AvatarDefinition::Options options_;
    std::map<int, A3DFeaturePtr> features_;
    int numFeatures_ = 0;
    std::shared_ptr<LoadingQueue> queue_;
    rt::Connection queueConnection_;
};
using A3DFeaturesGroupPtr = std::shared_ptr<A3DFeaturesGroup>;

}  // namespace velto
