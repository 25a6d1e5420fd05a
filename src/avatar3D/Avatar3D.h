#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "avatar3D/A3DAnimationController.h"
#include "avatar3D/A3DPlayList.h"
#include "avatar3D/A3DStyle.h"
#include "avatar3D/AvatarDefinition.h"
#include "platform/three/ColladaModel.h"
#include "platform/three/Matrix4.h"
#include "platform/three/SceneView.h"
#include "utils/LoadableContent.h"

namespace velto {

class Asset;

// One avatar model: a COLLADA node tree dressed by a style of feature groups, all read from
// its definition file.
class Avatar3D : public LoadableContent {
  public:
    static constexpr const char* DEFAULT_FILENAME = "avatar.DAE";
    // The folder of the last definition path given: model, arts and animations are read from it.
    static inline std::string DIRECTORY;

    static std::shared_ptr<Avatar3D> create(std::string name, std::string definitionPath);

    const std::string& name() const { return node_->name(); }
    const std::shared_ptr<rt::ColladaModel>& node() const { return node_; }
    const std::string& definitionPath() const { return definitionPath_; }
    // Null before the definition has been read.
    const AvatarDefinition* xmlDef() const { return xmlDef_.get(); }
    const std::string& modelFileName() const { return modelFileName_; }
    double offsetRotationY() const { return offsetRotationY_; }
    void setOffsetRotationY(double degrees) { offsetRotationY_ = degrees; }
    // The angle plus offsetRotationY.
    void setRotationY(double degrees);
    // The angle last set: the node's rotation less offsetRotationY.
    double rotationY() const { return node_->rotationY() - offsetRotationY_; }
    // The 3D view that shows the model, whose layer of it the 2D captures draw.
    const std::weak_ptr<rt::SceneView>& sceneView() const { return sceneView_; }
    void setSceneView(std::weak_ptr<rt::SceneView> view) { sceneView_ = std::move(view); }
    // Null until the model is ready.
    const A3DStylePtr& style() const { return style_; }
    const A3DAnimationControllerPtr& animController() const { return animController_; }
    // Null until the definition has arrived.
    const A3DPlayListPtr& playlist() const { return playlist_; }
    const std::map<std::string, rt::Node3DPtr, std::less<>>& bones() const { return bones_; }
    const std::map<std::string, std::shared_ptr<rt::Matrix4>, std::less<>>& defaultTransform()
        const {
        return defaultTransform_;
    }
    rt::Node3DPtr getBoneByName(std::string_view name) const;
    void explore(const rt::Node3DPtr& node, int depth = 0);
    // Whether an art the model wears waits for its file: a render now would miss it.
    bool wornArtsLoading() const;
    // Called by the scene before each single render.
    virtual void update() {}
    // A property named by a definition attribute, from its text; the error, empty on success.
    virtual std::string setProperty(std::string_view name, std::string_view value);
    // The species that random dressing keeps to.
    virtual std::string currentSpecies() const { return "human"; }

    void loadContent(const rt::Value& args = {}, bool async = true) override;
    void unloadContent() override;

  protected:
    Avatar3D(std::string name, std::string definitionPath);
    // Once the model and its style are ready, before completion is reported.
    virtual void onReady() {}

  private:
    void onDefinition(const std::shared_ptr<Asset>& file);
    void onModel(const std::shared_ptr<Asset>& file);
    void readDefinition();
    void fail(const std::string& error);
    void progress(double p);

    std::shared_ptr<rt::ColladaModel> node_;
    std::string definitionPath_;
    std::unique_ptr<AvatarDefinition> xmlDef_;
    std::string modelFileName_ = DEFAULT_FILENAME;
    double offsetRotationY_ = 0;
    A3DStylePtr style_;
    A3DAnimationControllerPtr animController_;
    A3DPlayListPtr playlist_;
    std::map<std::string, rt::Node3DPtr, std::less<>> bones_;
    std::map<std::string, std::shared_ptr<rt::Matrix4>, std::less<>> defaultTransform_;
    int generation_ = 0;
    std::weak_ptr<rt::SceneView> sceneView_;
};
using Avatar3DPtr = std::shared_ptr<Avatar3D>;

}  // namespace velto
