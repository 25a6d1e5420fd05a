/*
 * Combines the current arts of several features into the look of one part of the avatar. update()
 * walks the features, gathers their materials into one composite, attaches models under the target
 * node and finally puts the composite on the named material. Loading goes through a queue holding
 * the unfinished features, whose progress the group reports as its own. Features point back to the
 * group and call update() when their arts have loaded.
 */
#include "avatar3D/A3DFeaturesGroup.h"

#include "avatar3D/A3DStyle.h"
#include "avatar3D/Avatar3D.h"
#include "platform/display/ColorTransform.h"
#include "platform/display/MovieClip.h"
#include "platform/three/ClipMaterial.h"
#include "platform/three/ColorMaterial.h"
#include "platform/three/CompositeMaterial.h"
#include "utils/LoadingQueue.h"

namespace velto {

std::shared_ptr<A3DFeaturesGroup> A3DFeaturesGroup::create(std::string name, Avatar3D* avatar,
                                                           std::string targetName,
                                                           std::string materialName,
                                                           AvatarDefinition::Options options) {
    return std::shared_ptr<A3DFeaturesGroup>(
        new A3DFeaturesGroup(std::move(name), avatar, std::move(targetName),
                             std::move(materialName), std::move(options)));
}

A3DFeaturesGroup::A3DFeaturesGroup(std::string name, Avatar3D* avatar, std::string targetName,
                                   std::string materialName, AvatarDefinition::Options options)
    : name_(std::move(name)),
      avatar_(avatar),
      targetName_(std::move(targetName)),
      materialName_(std::move(materialName)),
      options_(std::move(options)) {
    resolveTarget();
}

A3DFeaturesGroup::~A3DFeaturesGroup() {
    // The queue's listener captures a bare this and must not outlive the group.
    queueConnection_.disconnect();
}

// An empty target name means the avatar's own node. update() repeats the lookup, because nodes are
// also added after construction, and the result can be null.
void A3DFeaturesGroup::resolveTarget() {
    if (!avatar_) {
        target_ = nullptr;
    } else if (targetName_.empty()) {
        target_ = avatar_->node();
    } else {
        target_ = avatar_->node()->getChildByName(targetName_, true);
    }
}

// Layers are unique keys: a negative layer counts as 0, and a taken one moves up to the next free
// number. With 0 and 1 in use, asking for 0 gives 2, so callers should rely on the returned value.
int A3DFeaturesGroup::addFeature(const A3DFeaturePtr& feature, int layer) {
    if (layer < 0) {
        layer = 0;
    }
    while (features_.count(layer)) {
        ++layer;
    }
    features_[layer] = feature;
    feature->setGroup(this);
    ++numFeatures_;
    return layer;
}

A3DFeaturePtr A3DFeaturesGroup::getFeatureByName(const std::string& name) const {
    for (const auto& [layer, f] : features_) {
        if (f->name() == name) {
            return f;
        }
    }
    return nullptr;
}

A3DFeaturePtr A3DFeaturesGroup::getFeatureById(const std::string& id) const {
    for (const auto& [layer, f] : features_) {
        if (f->id() == id) {
            return f;
        }
    }
    return nullptr;
}

void A3DFeaturesGroup::randomize(const std::string& mode) {
    for (const auto& [layer, f] : features_) {
        f->randomize(mode);
    }
    // One redraw after all features have changed, because features can depend on each other's
    // current art.
    update();
}

void A3DFeaturesGroup::update() {
    resolveTarget();
    // The composite goes to the target unless an art brings its own model, which then takes its
    // place.
    rt::Node3DPtr holder = target_;
    auto composite = rt::CompositeMaterial::create();
    A3DStyle* style = avatar_ ? avatar_->style().get() : nullptr;
    for (const auto& [layer, feature] : features_) {
        const auto& art = feature->currentArt();
        if (!art) {
            continue;
        }
        // Has to come before the type checks: a picture or clip dropped by unloadGraphic() is
        // undefined until it is made again.
        art->loadGraphic();
        if (art->isMaterial()) {
            const auto& material = art->material();
            // Lets a clip follow another feature of the style: if that feature wears an art named
            // "round" and the clip has a label "round", the clip stops there. Without such a label
            // the frame is left as it is.
            auto labelFrom = art->options().find("labelFromName");
            if (art->type() == A3DArt::TYPE_MOVIE_MATERIAL && labelFrom != art->options().end() &&
                style) {
                auto other = style->getFeatureByName(labelFrom->second);
                auto clipMaterial = std::static_pointer_cast<rt::ClipMaterial>(material);
                auto clip = std::dynamic_pointer_cast<rt::MovieClip>(clipMaterial->clip());
                if (other && other->currentArt() && clip &&
                    clip->hasLabel(other->currentArt()->name())) {
                    clipMaterial->setAnimated(true);
                    clip->gotoAndStop(std::string_view(other->currentArt()->name()));
                    // Comes after the frame change so that the material's picture shows the chosen
                    // frame.
                    clipMaterial->drawBitmap();
                }
            }
            // A feature with a "target" option adds no layer of its own. If it wears a colour,
            // that colour is applied directly to the bitmap of the named feature in this group;
            // the continue below keeps its material out of the composite in either case.
            std::string tinted = feature->option("target");
            if (!tinted.empty()) {
                auto other = getFeatureByName(tinted);
                if (other && other->currentArt() && other->currentArt()->isMaterial() &&
                    art->type() == A3DArt::TYPE_COLOR_MATERIAL) {
                    auto color = std::static_pointer_cast<rt::ColorMaterial>(material)->fillColor();
                    if (auto bd = other->currentArt()->material()->bitmap()) {
                        bd->colorTransform(bd->rect(), rt::ColorTransform::tint(color));
                    }
                }
                continue;
            }
            composite->addMaterial(material);
            if (material->doubleSided()) {
                // One double-sided layer is enough to make the whole composite double-sided.
                composite->setDoubleSided(true);
            }
        } else if (art->isObject3D() && target_) {
            target_->addChild(art->object(), feature->name());
            art->object()->setName(feature->name());
            // Undoes the hiding that an undefined art may have caused in the branch below.
            art->object()->setVisible(true);
            holder = art->object();
        } else if (art->type() == A3DArt::TYPE_UNDEFINED && target_) {
            // An undefined art means wearing nothing here, so the node named after the feature is
            // hidden rather than removed.
            if (auto node = target_->getChildByName(feature->name(), true)) {
                node->setVisible(false);
            }
        }
    }
    // With no layers gathered, the material already in place is left alone.
    if (holder && !composite->materials().empty()) {
        holder->replaceMaterialByName(materialName_, composite);
    }
}

void A3DFeaturesGroup::loadContent(const rt::Value&, bool) {
    std::vector<LoadingQueue::Item> waiting;
    for (const auto& [layer, f] : features_) {
        if (f->loadingProgress() < 1) {
            waiting.emplace_back(f);
        }
    }
    if (waiting.empty()) {
        loadingProgress_ = 1;
        dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
        dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
        return;
    }
    // Drops the listener of an earlier queue, so that two queues do not both drive this group's
    // progress.
    queueConnection_.disconnect();
    queue_ = LoadingQueue::create();
    queueConnection_ = queue_->loadingEvent().add([this](const LoadingEvent& e) {
        // Only events about the queue itself count.
        if (e.content() != queue_) {
            return;
        }
        loadingProgress_ = queue_->loadingProgress();
        if (e.type() == LoadingEvent::LOADING_PROGRESS) {
            dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
        } else if (e.type() == LoadingEvent::LOADING_COMPLETE) {
            loadingProgress_ = 1;
            dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
        }
    });
    // Added after the listener is attached, so events raised while the queue takes its items are
    // not missed.
    queue_->add(std::move(waiting));
}

void A3DFeaturesGroup::unloadContent() {
    // Disconnected before the reset, so the group does not pass on events from a queue it is
    // giving up.
    queueConnection_.disconnect();
    if (queue_) {
        queue_->reset();
        queue_ = nullptr;
    }
    for (const auto& [layer, f] : features_) {
        f->unloadContent();
    }
    features_.clear();
    // From here on update() finds no avatar and no target, and changes nothing.
    avatar_ = nullptr;
    target_ = nullptr;
}

std::string A3DFeaturesGroup::toString() const {
    return "A3DFeaturesGroup : name=\"" + name_ + "\" numFeatures=\"" +
           std::to_string(numFeatures_) + "\" targetName=\"" + targetName_ + "\" materialName=\"" +
           materialName_ + "\"";
}

}  // namespace velto
