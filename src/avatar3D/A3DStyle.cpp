/*
 * Spreads dressing, lookup and loading over the feature groups of an avatar. load picks an art for
 * each feature and then lets the groups compose, while the lookups walk the groups in the order
 * they were added. loadContent hands the unfinished groups to a LoadingQueue and passes its
 * progress on as the style's own. Groups have to be added before loadContent, since the list of
 * what to load is taken at the call.
 */
#include "avatar3D/A3DStyle.h"

#include <regex>

#include "utils/LoadingQueue.h"
#include "utils/Log.h"

namespace velto {

std::shared_ptr<A3DStyle> A3DStyle::create() {
    return std::shared_ptr<A3DStyle>(new A3DStyle());
}

A3DStyle::A3DStyle() : currentStyle_(rt::Value::object()) {}

A3DStyle::~A3DStyle() {
    // The queue's listener holds a bare this and the queue is shared, so the connection must not
    // outlive the style.
    queueConnection_.disconnect();
}

A3DFeaturesGroupPtr A3DStyle::addGroup(std::string name, Avatar3D* avatar, std::string targetName,
                                       std::string materialName,
                                       AvatarDefinition::Options options) {
    auto group = A3DFeaturesGroup::create(std::move(name), avatar, std::move(targetName),
                                          std::move(materialName), std::move(options));
    groups_.push_back(group);
    return group;
}

void A3DStyle::load(const rt::Value& styleMap) {
    if (styleMap.isNullish()) {
        randomize(RANDOM_ALL);
        Log::info("Load avatar style : object is null -> randomize");
        return;
    }
    for (const auto& group : groups_) {
        for (const auto& [layer, f] : group->features()) {
            bool dressed = false;
            // A value that is no object, or one without this feature's id, leaves dressed false
            // and so leads to the default art.
            if (styleMap.isObject() && styleMap.has(f->id())) {
                dressed = f->setArtById(styleMap[f->id()].toString());
            }
            if (!dressed) {
                // An unknown or missing art id wears the default, not what was worn before.
                f->setCurrentArt(f->defaultArt());
            }
        }
    }
    // Composing comes after the loop, so that it sees the final art of every feature.
    update();
}

void A3DStyle::randomize(const std::string& mode) {
    for (const auto& g : groups_) {
        g->randomize(mode);
    }
}

void A3DStyle::update() {
    for (const auto& g : groups_) {
        g->update();
    }
}

// A second call for the same feature id replaces the art id. Neither load nor randomize writes the
// map directly in this class.
void A3DStyle::saveCurrentFeature(const std::string& featureId, const std::string& artId) {
    currentStyle_.set(featureId, artId);
}

// When two groups hold the same id, the group added first wins.
A3DFeaturePtr A3DStyle::getFeatureById(const std::string& id) const {
    for (const auto& g : groups_) {
        if (auto f = g->getFeatureById(id)) {
            return f;
        }
    }
    return nullptr;
}

A3DFeaturePtr A3DStyle::getFeatureByName(const std::string& name) const {
    for (const auto& g : groups_) {
        if (auto f = g->getFeatureByName(name)) {
            return f;
        }
    }
    return nullptr;
}

std::vector<A3DFeaturePtr> A3DStyle::getFeaturesByPartName(const std::string& part) const {
    std::vector<A3DFeaturePtr> out;
    std::regex pattern;
    bool isRegex = true;
    // The text is tried as a regular expression that may match anywhere in the name, so "hat|cap"
    // finds both kinds. Text that is no valid expression, such as "hat(", is searched for
    // literally instead.
    try {
        pattern = std::regex(part);
    } catch (const std::regex_error&) {
        isRegex = false;
    }
    for (const auto& g : groups_) {
        for (const auto& [layer, f] : g->features()) {
            if (isRegex ? std::regex_search(f->name(), pattern)
                        : f->name().find(part) != std::string::npos) {
                out.push_back(f);
            }
        }
    }
    return out;
}

void A3DStyle::loadContent(const rt::Value&, bool) {
    std::vector<LoadingQueue::Item> waiting;
    for (const auto& g : groups_) {
        // Groups already at 1 are left out; if that leaves none, no queue is made.
        if (g->loadingProgress() < 1) {
            waiting.emplace_back(g);
        }
    }
    if (waiting.empty()) {
        loadingProgress_ = 1;
        // With no queue to report later, both events go out during this call, so listeners must be
        // connected before it.
        dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
        dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
        return;
    }
    // A repeated call replaces the queue, and the earlier one must no longer drive this style's
    // progress.
    queueConnection_.disconnect();
    queue_ = LoadingQueue::create();
    queueConnection_ = queue_->loadingEvent().add([this](const LoadingEvent& e) {
        // Events about other content than the queue itself would overwrite the progress of the
        // whole with that of a part.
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
    queue_->add(std::move(waiting));
}

void A3DStyle::unloadContent() {
    // Cut first, so that nothing the reset sends out is passed on as progress of the style.
    queueConnection_.disconnect();
    if (queue_) {
        queue_->reset();
        queue_ = nullptr;
    }
    for (const auto& g : groups_) {
        g->unloadContent();
    }
    // Lookups find nothing from here until groups are added again, but currentStyle_ keeps its
    // entries.
    groups_.clear();
}

}  // namespace velto
