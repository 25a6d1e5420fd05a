/*
 * Loads an avatar in two downloads, first its XML definition and then the model that the
 * definition names, and builds the style and animations from them. Control runs from loadContent
 * to onDefinition to onModel, which fills the node, indexes its bones and calls readDefinition.
 * Progress is reported as 0.3 after the definition, up to 0.8 for the model, and 1 at the end.
 * Each download callback checks generation_, so a reply that belongs to an earlier load or arrives
 * after unloadContent is dropped.
 */
#include "avatar3D/Avatar3D.h"

#include "platform/three/PropertyText.h"
#include "utils/Asset.h"
#include "utils/AssetManager.h"
#include "utils/Log.h"

namespace velto {

namespace {
// The model's subclass is only for the constructor, which the engine keeps protected.
class AvatarModel : public rt::ColladaModel {
  public:
    explicit AvatarModel(std::string name) : rt::ColladaModel(std::move(name)) {}
};
}  // namespace

// Loading calls shared_from_this, so an avatar has to be owned by a shared_ptr from the start.
std::shared_ptr<Avatar3D> Avatar3D::create(std::string name, std::string definitionPath) {
    return std::shared_ptr<Avatar3D>(new Avatar3D(std::move(name), std::move(definitionPath)));
}

Avatar3D::Avatar3D(std::string name, std::string definitionPath)
    : node_(std::make_shared<AvatarModel>(std::move(name))),
      definitionPath_(std::move(definitionPath)),
      animController_(A3DAnimationController::create(this)) {
    auto slash = definitionPath_.rfind('/');
    // Keeps the trailing slash, so that relative names can simply be appended: "avatars/a/def.xml"
    // gives "avatars/a/", and a path without a slash gives an empty directory.
    DIRECTORY = slash == std::string::npos ? "" : definitionPath_.substr(0, slash + 1);
}

void Avatar3D::setRotationY(double degrees) {
    // The offset is added on each call, not stored in the angle: 30 with an offset of 90 turns the
    // node to 120. A changed offset therefore shows only at the next call.
    node_->setRotationY(float(degrees + offsetRotationY_));
}

rt::Node3DPtr Avatar3D::getBoneByName(std::string_view name) const {
    auto it = bones_.find(name);
    // Null for an unknown name, and for every name before the model has loaded or after
    // unloadContent.
    return it == bones_.end() ? nullptr : it->second;
}

void Avatar3D::explore(const rt::Node3DPtr& node, int depth) {
    if (!node) {
        return;
    }
    // Names are the keys, so when two nodes share one, the node visited later replaces the
    // earlier. Parents are visited before their children.
    bones_[node->name()] = node;
    defaultTransform_[node->name()] = node->transformRef();
    for (const auto& child : node->children()) {
        explore(child, depth + 1);
    }
}

// Tells whether an art now worn is still loading, which LOADING_COMPLETE of the avatar does not
// answer. Without a style the answer is false.
bool Avatar3D::wornArtsLoading() const {
    if (!style_) {
        return false;
    }
    for (const auto& group : style_->groups()) {
        for (const auto& [layer, feature] : group->features()) {
            if (const auto& art = feature->currentArt(); art && art->isLoading()) {
                return true;
            }
        }
    }
    return false;
}

// Returns an empty string on success and otherwise a message for the log. The rotation offset
// belongs to the avatar and is taken here; other names go to the node.
std::string Avatar3D::setProperty(std::string_view name, std::string_view value) {
    if (name == "offsetRotationY") {
        double v = 0;
        if (!rt::PropertyText::number(value, v)) {
            return "offsetRotationY: not a number: " + std::string(value);
        }
        offsetRotationY_ = v;
        return {};
    }
    if (!node_->setProperty(name, value)) {
        return "no property " + std::string(name) + " that takes " + std::string(value);
    }
    return {};
}

void Avatar3D::progress(double p) {
    loadingProgress_ = p;
    dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
}

// Leaves loadingProgress_ at the value last reported, so an error does not look like a finished
// load.
void Avatar3D::fail(const std::string& error) {
    Log::error("[Avatar3D::onLoadingError]", name(), error);
    dispatchEvent(makeEvent(LoadingEvent::LOADING_ERROR, error));
}

void Avatar3D::loadContent(const rt::Value&, bool) {
    // Every load takes a new number. If a second load starts while the first is downloading, the
    // first one's callbacks hold 1 while generation_ is 2, and they do nothing.
    int generation = ++generation_;
    auto self = std::static_pointer_cast<Avatar3D>(shared_from_this());
    // The callbacks hold only a weak reference, so a download under way does not keep an abandoned
    // avatar alive.
    std::weak_ptr<Avatar3D> weak = self;
    auto current = [weak, generation]() -> std::shared_ptr<Avatar3D> {
        auto s = weak.lock();
        return s && s->generation_ == generation ? s : nullptr;
    };
    AssetManager::load(
        definitionPath_,
        [current](const LoadingEvent& e) {
            if (auto s = current()) {
                s->onDefinition(e.contentAs<Asset>());
            }
        },
        {},
        [current, path = definitionPath_](const LoadingEvent& e) {
            if (auto s = current()) {
                s->fail(path + ": cannot be downloaded: " + e.error());
            }
        },
        "VERSION_AVATARS_DEF");
}

void Avatar3D::onDefinition(const std::shared_ptr<Asset>& file) {
    // Parsed into a local object and moved to the member only on success, so a definition that
    // cannot be read does not replace the one held.
    auto def = std::make_unique<AvatarDefinition>();
    std::string error = file ? def->parse(file->data().toString(), definitionPath_)
                             : definitionPath_ + ": no content";
    if (!error.empty()) {
        fail(error);
        return;
    }
    xmlDef_ = std::move(def);
    progress(0.3);
    playlist_ = A3DPlayList::create(animController_.get());
    modelFileName_ = xmlDef_->modelFileName();
    // A refused model path ends the whole load before any request for it is made, whereas
    // readDefinition merely skips a refused animation.
    if (!AvatarDefinition::isSafePath(modelFileName_)) {
        fail(definitionPath_ + ": a model path outside the avatar folder: " + modelFileName_);
        return;
    }
    std::string modelPath = DIRECTORY + modelFileName_;
    int generation = generation_;
    std::weak_ptr<Avatar3D> weak = std::static_pointer_cast<Avatar3D>(shared_from_this());
    auto current = [weak, generation]() -> std::shared_ptr<Avatar3D> {
        auto s = weak.lock();
        return s && s->generation_ == generation ? s : nullptr;
    };
    AssetManager::load(
        modelPath,
        [current](const LoadingEvent& e) {
            if (auto s = current()) {
                s->onModel(e.contentAs<Asset>());
            }
        },
        [current](const LoadingEvent& e) {
            // The model's download fills the span from 0.3 to 0.8: 0.4 of the file gives 0.5. A
            // value of 1 is left out because onModel reports 0.8 itself.
            if (auto s = current(); s && e.loadingProgress() < 1) {
                s->progress(0.3 + 0.5 * e.loadingProgress());
            }
        },
        [current, modelPath](const LoadingEvent& e) {
            if (auto s = current()) {
                s->fail(modelPath + ": cannot be downloaded: " + e.error());
            }
        });
}

void Avatar3D::onModel(const std::shared_ptr<Asset>& file) {
    std::string modelPath = DIRECTORY + modelFileName_;
    progress(0.8);
    std::string error = file ? node_->load(file->data().toString(), modelPath,
                                           Asset::applicationFolder() + "/" + DIRECTORY)
                             : modelPath + ": no content";
    if (!error.empty()) {
        // The path is put in front only when the loader's message lacks it, so that it is not
        // named twice.
        fail(error.find(modelPath) == std::string::npos ? modelPath + ": " + error : error);
        return;
    }
    // The play list runs first on every render, the blend of the playing animations second.
    node_->removeController(*playlist_);
    node_->removeController(*animController_);
    node_->addController(playlist_);
    node_->addController(animController_);
    // Needs the loaded node tree, and has to come before onReady so that bones can be found by
    // name there.
    explore(node_);
    // Created anew for each load; readDefinition adds its groups to it and must not run earlier.
    style_ = A3DStyle::create();
    readDefinition();
    onReady();
    // The end is reported without waiting for the style, whose loading readDefinition has only
    // begun.
    loadingProgress_ = 1;
    dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
    dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
}

void Avatar3D::readDefinition() {
    // Attributes of the model element are applied as properties. One that is refused is logged and
    // the rest still apply, so a bad attribute does not stop the load.
    for (auto a : xmlDef_->model().attributes()) {
        std::string_view attribute = a.name();
        // It names the file to load and is no property of the node.
        if (attribute == "fileName") {
            continue;
        }
        if (auto error = setProperty(attribute, a.value()); !error.empty()) {
            Log::add("[AVATAR3D] " + error, Log::LEVEL_ERROR);
        }
    }
    int groupCount = 0;
    // The path matches at any depth below the style element, not just direct children.
    for (auto groupNode : xmlDef_->style().select_nodes(".//FeatureGroup")) {
        auto g = groupNode.node();
        // Named groups are counted too, so the number in a made-up name is the position in the
        // file: a nameless third group becomes "unnamed_group2".
        ++groupCount;
        std::string groupName = g.attribute("name")
                                    ? g.attribute("name").value()
                                    : "unnamed_group" + std::to_string(groupCount - 1);
        auto group = style_->addGroup(groupName, this, g.attribute("targetName").value(),
                                      g.attribute("materialName").value(),
                                      AvatarDefinition::options(g, "name;targetName;materialName"));
        for (auto featureNode : g.select_nodes(".//Feature")) {
            auto f = featureNode.node();
            std::string featureName =
                f.attribute("name") ? f.attribute("name").value()
                                    : "unnamed_feature" + std::to_string(group->numFeatures());
            auto feature =
                A3DFeature::create(featureName, AvatarDefinition::options(f, "name;layer"));
            double layer = 0;
            // The range is checked before the conversion to int, which is undefined for a double
            // that does not fit. A missing, negative or too large layer becomes 0, and 2.7 becomes
            // 2.
            if (!rt::PropertyText::number(f.attribute("layer").value(), layer) || layer < 0 ||
                layer > 1e6) {
                layer = 0;
            }
            // The layer is a wish: if it is taken, the group uses the next free one above. Two
            // features without a layer thus end up on 0 and 1, in file order.
            group->addFeature(feature, int(layer));
            int artCount = 0;
            for (auto artNode : f.select_nodes(".//Art")) {
                auto a = artNode.node();
                std::string artName = a.attribute("name")
                                          ? a.attribute("name").value()
                                          : "unnamed_art" + std::to_string(artCount);
                ++artCount;
                feature->addArt(artName, a.attribute("id").value(), a.attribute("asset").value(),
                                std::string(a.attribute("isDefault").value()) == "1",
                                AvatarDefinition::options(a, "name;asset;isDefault;id"));
            }
        }
    }
    int animationCount = 0;
    for (auto animationNode : xmlDef_->animations().select_nodes(".//Animation")) {
        auto a = animationNode.node();
        std::string animationName = a.attribute("name")
                                        ? a.attribute("name").value()
                                        : "unnamed_animation" + std::to_string(animationCount);
        // Counted before the path check, so a skipped animation still uses up its number and later
        // made-up names do not shift.
        ++animationCount;
        std::string url = a.attribute("url").value();
        if (!AvatarDefinition::isSafePath(url)) {
            Log::error("[AVATAR3D] an animation path outside the avatar folder: " + url);
            continue;
        }
        animController_->addAnimation(animationName, DIRECTORY + url,
                                      std::string(a.attribute("autoLoad").value()) == "1",
                                      AvatarDefinition::options(a, "name;url;autoLoad;loop;speed"));
    }
    // Comes last because the style collects its unfinished groups at this call; a group added
    // afterwards would not be queued.
    style_->loadContent();
}

void Avatar3D::unloadContent() {
    // Raised first, so that replies to downloads still under way find another number and cannot
    // fill the avatar again.
    ++generation_;
    if (style_) {
        // The style lets go of its queue and groups before it is dropped, since others may still
        // hold a pointer to it.
        style_->unloadContent();
        style_ = nullptr;
    }
    animController_->stopAll();
    xmlDef_ = nullptr;
    // The maps hold shared pointers to nodes, so bones would stay reachable by name if they were
    // not emptied.
    bones_.clear();
    defaultTransform_.clear();
    node_->removeMaterials();
}

}  // namespace velto
