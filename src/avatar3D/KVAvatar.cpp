/*
 * Dresses an avatar from saved properties or at random, and records in currentProps_ what it
 * wears. Both ways apply style, skin and species, then recordDressing() copies the resulting arts
 * and colour indexes back, so a random look can be saved and worn again. onReady() must have
 * collected the skin and species features before setSkin() and setSpecies() can reach them; until
 * then those two only note the value.
 */
#include "avatar3D/KVAvatar.h"

#include <algorithm>
#include <cmath>

#include "avatar3D/AvatarRandom.h"
#include "platform/display/MovieClip.h"
#include "platform/three/ClipMaterial.h"
#include "platform/three/ColorMaterial.h"

namespace velto {

const std::map<std::string, std::uint32_t, std::less<>>& KVAvatar::SKINS_BY_SPECIES() {
    static const std::map<std::string, std::uint32_t, std::less<>> skins = {
        {"human", 0xA05728}, {"cat", 0xE43224}, {"mars", 0x9F3FAB}, {"venus", 0x65DCF0}};
    return skins;
}

std::shared_ptr<KVAvatar> KVAvatar::create(std::string name, std::string definitionPath) {
    return std::shared_ptr<KVAvatar>(new KVAvatar(std::move(name), std::move(definitionPath)));
}

KVAvatar::KVAvatar(std::string name, std::string definitionPath)
    : Avatar3D(std::move(name), std::move(definitionPath)) {}

std::string KVAvatar::sexLetter() const {
    // "avatarM" gives "M"; a name without that start is used whole.
    std::string n = name();
    return n.starts_with("avatar") ? n.substr(6) : n;
}

void KVAvatar::onReady() {
    skinFeatures_ = style()->getFeaturesByPartName("skin");
    speciesFeatures_ = style()->getFeaturesByPartName("type");
}

void KVAvatar::recordDressing() {
    currentProps_.setStyle(style()->currentStyle());
    currentProps_.setSexe(sexLetter());
    rt::Value colors;
    for (const auto& g : style()->groups()) {
        for (const auto& [layer, f] : g->features()) {
            // A set of one colour leaves nothing to remember, so only features with a choice are
            // listed.
            if (f->colorSet() && f->colorSet()->numColors() > 1) {
                colors.set(f->id(), f->colorSet()->currentId());
            }
        }
    }
    currentProps_.setColors(colors.isUndefined() ? rt::Value(nullptr) : colors);
}

void KVAvatar::loadAvatarProps(const AvatarProps* props) {
    if (!props || !style()) {
        randomize();
        return;
    }
    currentProps_ = props->clone();
    // The colour indexes first, so that the arts made current take their tint.
    const auto& colors = props->colors();
    if (colors.isObject()) {
        for (const auto& [id, index] : colors.asObject()) {
            if (auto f = style()->getFeatureById(id); f && f->colorSet()) {
                f->colorSet()->setCurrentId(index.toInt());
            }
        }
    }
    style()->load(props->style());
    setSkin(currentProps_.skin());
    // The species goes on after the style, so its arts replace what the loaded style chose for
    // those features.
    setSpecies(currentProps_.species());
    recordDressing();
}

void KVAvatar::randomize(const std::string& mode, std::optional<int> skin) {
    setSkin(skin.value_or(-1));
    if (!style()) {
        return;
    }
    style()->randomize(mode);
    // Random dressing may change the species arts, so the recorded species is put back over them.
    setSpecies(currentProps_.species());
    recordDressing();
}

std::uint32_t KVAvatar::getColorAt(int skin) const {
    if (skin < 0 || skin > 100) {
        skin = AvatarRandom::below(100);
    }
    auto it = SKINS_BY_SPECIES().find(currentProps_.species());
    // An unknown species has base 0, which is black at every shade.
    std::uint32_t base = it == SKINS_BY_SPECIES().end() ? 0 : it->second;
    double b[3] = {double((base >> 16) & 0xFF), double((base >> 8) & 0xFF), double(base & 0xFF)};
    std::uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        // Shade 0 is the base doubled, up to 255, shade 50 the base itself and shade 100 its half.
        // The human base is 160, 87, 40: shade 25 blends it equally with 255, 174, 80 into 207,
        // 130, 60, and shade 75 blends it with its half into 120, 65, 30.
        double light = std::min(2 * b[c], 255.0), dark = b[c] / 2, v;
        if (skin < 50) {
            double t = skin / 50.0;
            v = (1 - t) * light + t * b[c];
        } else {
            double t = (skin - 50) / 50.0;
            v = (1 - t) * b[c] + t * dark;
        }
        out = (out << 8) | std::uint32_t(std::trunc(v));
    }
    return out;
}

void KVAvatar::setSkin(int skin) {
    // Drawn here rather than left to getColorAt(), so the number recorded is the one the colour is
    // made from.
    if (skin == -1) {
        skin = AvatarRandom::below(100);
    }
    currentProps_.setSkin(skin);
    std::uint32_t color = getColorAt(skin);
    for (const auto& f : skinFeatures_) {
        auto art = f->getArtByName("skin");
        if (art && art->material() && art->material()->kind() == rt::Material::Kind::COLOR) {
            std::static_pointer_cast<rt::ColorMaterial>(art->material())->setFillColor(color);
        }
    }
}

void KVAvatar::setSpecies(const std::string& species) {
    currentProps_.setSpecies(species);
    for (const auto& f : speciesFeatures_) {
        f->setArtByName(species);
    }
}

void KVAvatar::setEmotion(const std::string& label) {
    if (!style()) {
        return;
    }
    for (const char* name : {"face_eyes", "face_mouth", "face_nose"}) {
        auto f = style()->getFeatureByName(name);
        auto art = f ? f->currentArt() : nullptr;
        if (!art) {
            continue;
        }
        art->loadGraphic();
        // Only this type is taken to hold a ClipMaterial, on which the unchecked cast below
        // relies.
        if (art->type() != A3DArt::TYPE_MOVIE_MATERIAL) {
            continue;
        }
        auto material = std::static_pointer_cast<rt::ClipMaterial>(art->material());
        auto clip = std::dynamic_pointer_cast<rt::MovieClip>(material->clip());
        // A clip without the label keeps its present frame. The emotion is not recorded in
        // currentProps_.
        if (clip && clip->hasLabel(label)) {
            material->setAnimated(true);
            material->setTiled(true);
            clip->gotoAndStop(std::string_view(label));
        }
    }
    style()->update();
}

void KVAvatar::hideShadow() {
    if (auto shadow = node()->getChildByName("shadow", true)) {
        shadow->setVisible(false);
    }
}

void KVAvatar::placeAtRest() {
    // The transform is replaced first, as it would overwrite the y and z set below.
    node()->setTransform(rt::Matrix4());
    node()->setVisible(true);
    node()->setAlpha(1);
    node()->setY(float(restY()));
    node()->setZ(300);
}

}  // namespace velto
