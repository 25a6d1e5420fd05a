/*
 * Holds the arts of one slot, starts their loading and decides which is worn. Each art that is
 * started gets one listener; onArtEvent() averages the progress of the started arts, passes it on
 * and asks the group to redraw once they are all done. Choosing by id, name, step or chance ends
 * in setCurrentArt(), which drops the old graphic, records the choice in the avatar's style and
 * loads or tints the new one.
 */
#include "avatar3D/A3DFeature.h"

#include <algorithm>

#include "avatar3D/A3DFeaturesGroup.h"
#include "avatar3D/A3DStyle.h"
#include "avatar3D/Avatar3D.h"
#include "avatar3D/AvatarRandom.h"
#include "avatar3D/EditorLocks.h"
#include "utils/Log.h"

namespace velto {

std::shared_ptr<A3DFeature> A3DFeature::create(std::string name,
                                               AvatarDefinition::Options options) {
    return std::shared_ptr<A3DFeature>(new A3DFeature(std::move(name), std::move(options)));
}

A3DFeature::A3DFeature(std::string name, AvatarDefinition::Options options)
    : name_(std::move(name)), options_(std::move(options)) {
    // The options that name a property of the feature: its id and its colour set.
    if (auto it = options_.find("id"); it != options_.end()) {
        id_ = it->second;
    }
    if (auto it = options_.find("colors"); it != options_.end()) {
        colorSet_ = std::make_unique<A3DColorSet>(it->second);
    }
}

A3DFeature::~A3DFeature() {
    // The listeners capture a bare this, and an art can outlive the feature when someone else
    // shares it.
    for (auto& c : connections_) {
        c.disconnect();
    }
}

std::string A3DFeature::option(const std::string& key) const {
    auto it = options_.find(key);
    return it == options_.end() ? "" : it->second;
}

A3DArtPtr A3DFeature::addArt(std::string name, std::string id, std::string asset, bool isDefault,
                             AvatarDefinition::Options options) {
    // Loading starts at once for the default art, for every art when the feature has the option,
    // or for an art with its own. This is read before options is moved into the art below.
    bool autoLoad = isDefault || option("autoLoad") == "1" ||
                    (options.count("autoLoad") && options.at("autoLoad") == "1");
    auto art = A3DArt::create(std::move(name), std::move(id), std::move(asset), isDefault,
                              std::move(options));
    art->setFeature(this);
    arts_.push_back(art);
    if (isDefault) {
        defaultArt_ = art;
    }
    if (autoLoad) {
        // An art that needs no file completes inside this call, perhaps before the feature has a
        // group; onArtEvent() checks group_ for that reason.
        startArt(art);
    }
    return art;
}

// Registers an art once, however often it is called, so that progress is not counted twice. An art
// still at progress 0 is asked again, and its own loadContent() ignores the call while a transfer
// runs.
void A3DFeature::startArt(const A3DArtPtr& art) {
    if (std::find(started_.begin(), started_.end(), art) != started_.end() &&
        art->loadingProgress() > 0) {
        return;
    }
    if (std::find(started_.begin(), started_.end(), art) == started_.end()) {
        // Must come before loadContent(), which can send its completion event immediately.
        started_.push_back(art);
        connections_.push_back(
            art->loadingEvent().add([this](const LoadingEvent& e) { onArtEvent(e); }));
    }
    art->loadContent();
}

void A3DFeature::onArtEvent(const LoadingEvent& e) {
    if (e.type() == LoadingEvent::LOADING_ERROR) {
        Log::error("[A3DFeature::onLoadingError]", e.error());
        return;
    }
    double sum = 0;
    for (const auto& a : started_) {
        sum += a->loadingProgress();
    }
    // The average covers started arts only: one at 1 and one at 0.5 give 0.75. Completion
    // therefore means that everything started so far is done, not every art of the feature, and it
    // can be sent more than once as further arts are started.
    loadingProgress_ = started_.empty() ? 1 : sum / double(started_.size());
    if (e.type() != LoadingEvent::LOADING_COMPLETE) {
        dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
        return;
    }
    if (loadingProgress_ >= 1) {
        dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
        dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
        if (group_) {
            // The new materials and models appear on the avatar only through the group's update().
            group_->update();
        }
    }
}

// Null empties the slot. This does not redraw by itself: the group's update() must follow, called
// by the user of this method or by a load that completes.
void A3DFeature::setCurrentArt(A3DArtPtr art) {
    // Choosing the same art again must not throw away the graphic it is wearing.
    if (currentArt_ && currentArt_ != art) {
        currentArt_->unloadGraphic();
    }
    currentArt_ = std::move(art);
    if (!currentArt_) {
        return;
    }
    if (group_ && group_->avatar() && group_->avatar()->style()) {
        group_->avatar()->style()->saveCurrentFeature(id_, currentArt_->id());
    }
    if (currentArt_->loadingProgress() == 0) {
        startArt(currentArt_);
    } else if (colorSet_ && currentArt_->isMaterial()) {
        currentArt_->tint(colorSet_->currentColor());
    }
}

// The head lock goes by the group's name, the body and legs locks by the feature's own name.
bool A3DFeature::lockedInEditor() const {
    std::string groupName = group_ ? group_->name() : "";
    return (EditorLocks::headLocked &&
            (groupName == "face" || groupName == "glasses" || groupName == "hairs")) ||
           (EditorLocks::bodyLocked && name_ == "body_tops") ||
           (EditorLocks::legsLocked && (name_ == "body_pants" || name_ == "body_shoes"));
}

// Draws an art with a chance proportional to its weight. With weights 1 and 3 and a draw of 0.5, r
// is 2; the running sum goes 1, then 4, so the second art is taken. Can return null if a locked
// slot is empty or no default art exists.
A3DArtPtr A3DFeature::getRandomArt(const std::string& mode) {
    if (mode == "editor" && lockedInEditor()) {
        return currentArt_;
    }
    std::string species = group_ && group_->avatar() ? group_->avatar()->currentSpecies() : "";
    std::vector<A3DArtPtr> counted;
    double total = 0;
    for (const auto& a : arts_) {
        auto item = a->item();
        // An art whose item is not found in the catalogue is left out, whatever its weight.
        if (a->proba() > 0 && item && !item->desactivated && a->canBeUsedBySpecies(species)) {
            counted.push_back(a);
            total += a->proba();
        }
    }
    if (total <= 0) {
        return defaultArt_;
    }
    double r = AvatarRandom::next() * total;
    double sum = 0;
    for (const auto& a : counted) {
        sum += a->proba();
        if (sum >= r) {
            return a;
        }
    }
    // Reached only if r exceeds the full sum; counted is not empty here, since total is above 0.
    return counted.back();
}

void A3DFeature::randomize(const std::string& mode) {
    if (arts_.empty()) {
        return;
    }
    auto art = getRandomArt(mode);
    if (colorSet_ && art && art->isMaterial()) {
        // The colour is picked before setCurrentArt(), which tints with the current one.
        colorSet_->setCurrentId(AvatarRandom::below(colorSet_->numColors()));
    }
    setCurrentArt(art);
}

void A3DFeature::prevArt() {
    if (arts_.empty()) {
        return;
    }
    auto it = std::find(arts_.begin(), arts_.end(), currentArt_);
    // Wraps round: from the first art it goes to the last, and it also takes the last when no art
    // is current.
    setArtByName(it == arts_.end() || it == arts_.begin() ? arts_.back()->name()
                                                          : (*(it - 1))->name());
}

void A3DFeature::nextArt() {
    if (arts_.empty()) {
        return;
    }
    auto it = std::find(arts_.begin(), arts_.end(), currentArt_);
    setArtByName(it == arts_.end() || it + 1 == arts_.end() ? arts_.front()->name()
                                                            : (*(it + 1))->name());
}

A3DArtPtr A3DFeature::getArtByName(const std::string& name) const {
    // Among arts that share a name, the one added first is found.
    for (const auto& a : arts_) {
        if (a->name() == name) {
            return a;
        }
    }
    return nullptr;
}

bool A3DFeature::setArtById(const std::string& id) {
    for (const auto& a : arts_) {
        if (a->id() == id) {
            setCurrentArt(a);
            return true;
        }
    }
    return false;
}

bool A3DFeature::setArtByName(const std::string& name) {
    if (auto a = getArtByName(name)) {
        setCurrentArt(a);
        return true;
    }
    return false;
}

// Starts every unfinished art; the events then come through onArtEvent(). With nothing left to
// load it reports completion itself, so a caller waiting for it is still answered.
void A3DFeature::loadContent(const rt::Value&, bool) {
    bool any = false;
    for (const auto& a : arts_) {
        if (a->loadingProgress() < 1) {
            any = true;
            startArt(a);
        }
    }
    if (!any) {
        loadingProgress_ = 1;
        dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
        dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
    }
}

// Final for this feature: its arts, colours and group are gone, and new arts must be added before
// it can be worn again.
void A3DFeature::unloadContent() {
    for (auto& c : connections_) {
        c.disconnect();
    }
    connections_.clear();
    for (const auto& a : arts_) {
        a->unloadContent();
    }
    arts_.clear();
    started_.clear();
    group_ = nullptr;
    currentArt_ = nullptr;
    defaultArt_ = nullptr;
    colorSet_ = nullptr;
}

std::string A3DFeature::toString() const {
    return "A3DFeature : name=\"" + name_ + "\" id=\"" + id_ + "\"";
}

}  // namespace velto
