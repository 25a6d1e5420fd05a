/*
 * Applies an XML definition and a set of choices to one loaded model, reporting trouble as text,
 * where an empty string means success. The constructor loads both, and error() must be empty
 * before pose or place is called, since they use the model unchecked. dress walks the definition
 * group by group and returns at the first problem, leaving the groups already handled changed.
 * Pictures, 3D objects and animation tracks are kept between calls, so later calls work on the
 * same objects.
 */
#include "support/AvatarDresser.h"

#include <fstream>
#include <sstream>

#include "platform/three/BitmapMaterial.h"
#include "platform/three/ClipMaterial.h"
#include "platform/three/ColladaAnimationFile.h"
#include "platform/three/ColorMaterial.h"
#include "platform/three/CompositeMaterial.h"

namespace velto::test {

namespace {
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

const std::string& AvatarDresser::directory() {
    static const std::string dir = std::string(VELTO_DATA_DIR) + "/3d/avatar/";
    return dir;
}

AvatarDresser::AvatarDresser(const std::string& sex, rt::SymbolLibrary& library)
    : library_(library) {
    std::string path = directory() + "avatar" + sex + ".xml";
    if (!def_.load_file(path.c_str())) {
        error_ = path + ": cannot be read";
        return;
    }
    // The name matters later: place compares it with "avatarM" to choose the model's height.
    model_ = rt::ColladaModel::create("avatar" + sex);
    std::string file = def_.child("data").child("Model").attribute("fileName").value();
    error_ = model_->loadFile(directory() + file);
}

std::string AvatarDresser::dress(const std::map<std::string, std::string>& choice,
                                 const std::string& species, std::uint32_t skin,
                                 const std::string& emotion) {
    for (auto group : def_.child("data").child("Style").children("FeatureGroup")) {
        std::string targetName = group.attribute("targetName").value();
        // A group without a targetName applies to the model itself.
        std::shared_ptr<rt::Node3D> target =
            targetName.empty() ? model_ : model_->getChildByName(targetName, true);
        if (!target) {
            return "no node " + targetName;
        }
        // The group's material goes on the target node unless a 3D art turns up below; then that
        // object receives it instead.
        std::shared_ptr<rt::Node3D> holder = target;
        auto composite = rt::CompositeMaterial::create();
        for (auto feature : group.children("Feature")) {
            std::string name = feature.attribute("name").value();
            pugi::xml_node art;
            for (auto a : feature.children("Art")) {
                std::string an = a.attribute("name").value();
                // An explicit choice wins over the species rule, which wins over the default. With
                // no choice made, a feature named "eartype" and the species "cat" take the art
                // named "cat", whatever isDefault says. The loop does not stop at a match, so the
                // last one counts.
                bool wanted = choice.count(name) ? choice.at(name) == an
                              : name.find("type") != std::string::npos
                                  ? an == species
                                  : std::string(a.attribute("isDefault").value()) == "1";
                if (wanted) {
                    art = a;
                }
            }
            if (!art) {
                return "no art for " + name;
            }
            std::string asset = art.attribute("asset").value();
            if (asset.empty()) {
                // An art without an asset means wearing nothing: an object hung under this
                // feature's name by an earlier call is hidden, not removed.
                if (auto old = target->getChildByName(name)) {
                    old->setVisible(false);
                }
            } else if (asset.rfind("0x", 0) == 0) {
                // Base 16 accepts the 0x prefix, so "0xFF8000" gives 16744448. A feature with
                // "skin" in its name drops this value for the caller's skin colour.
                auto c = std::uint32_t(std::stoul(asset, nullptr, 16));
                composite->addMaterial(
                    rt::ColorMaterial::create(name.find("skin") != std::string::npos ? skin : c));
            } else if (asset.ends_with(".png")) {
                // The lookup creates the entry at once; a failed read leaves it null, so the next
                // call tries the file again.
                auto& bd = pictures_[asset];
                if (!bd) {
                    bd = rt::BitmapData::fromPng(directory() + asset);
                }
                if (!bd) {
                    return asset + ": cannot be read";
                }
                composite->addMaterial(rt::BitmapMaterial::create(bd));
            } else if (asset.ends_with(".DAE")) {
                auto& obj = objects_[asset];
                if (!obj) {
                    obj = rt::ColladaModel::create(art.attribute("name").value());
                    if (auto e = obj->loadFile(directory() + asset); !e.empty()) {
                        return e;
                    }
                    // 3D arts are mirrored, as the avatars expect.
                    obj->setScaleX(-1);
                }
                // A kept object may have been hidden by an empty art in an earlier call. It is
                // added under the feature's name because that branch looks it up by this name.
                obj->setVisible(true);
                target->addChild(obj, name);
                holder = obj;
            } else {
                // Unlike pictures and 3D objects, the clip is requested anew for each dressing,
                // then stopped on the emotion's frame.
                auto clip = library_.createClip(asset);
                if (!clip) {
                    return "no clip " + asset;
                }
                if (!clip->gotoAndStop(emotion)) {
                    return asset + " has no frame " + emotion;
                }
                composite->addMaterial(rt::ClipMaterial::create(clip, true, true));
            }
        }
        // A group that gave no layers, for example only a 3D object, keeps the material it already
        // has.
        if (!composite->materials().empty()) {
            holder->replaceMaterialByName(group.attribute("materialName").value(), composite);
        }
    }
    return {};
}

std::string AvatarDresser::pose(const std::string& animation, std::size_t frame) {
    auto& tracks = animations_[animation];
    // The lookup above creates a missing entry, so an empty list is the sign that the file is
    // still to be read.
    if (tracks.empty()) {
        std::string path = directory() + "anims/" + animation + ".DAE";
        auto file = rt::ColladaAnimationFile::read(readText(path), path);
        if (!file.ok()) {
            return file.error();
        }
        for (const auto& ch : file->channels()) {
            auto node = model_->getChildByName(ch.name, true);
            // Refusing a channel without matrices also keeps the modulo below from dividing by
            // zero.
            if (!node || ch.matrixCount() == 0) {
                return "no node " + ch.name;
            }
            std::vector<std::shared_ptr<rt::Matrix4>> mats;
            for (std::size_t i = 0; i < ch.matrixCount(); ++i) {
                mats.push_back(std::make_shared<rt::Matrix4>(ch.matrix(i)));
            }
            tracks.emplace_back(node, std::move(mats));
        }
    }
    for (auto& [node, mats] : tracks) {
        // Frames wrap by each joint's own count: with 24 matrices, frame 25 uses matrix 1.
        node->setTransformRef(mats[frame % mats.size()]);
    }
    return {};
}

void AvatarDresser::place(double zOffset, double angle) {
    model_->setY(model_->name() == "avatarM" ? -100 : -90);
    // With the default offset of -120 the depth is 180.
    model_->setZ(float(300 + zOffset));
    model_->setRotationY(float(angle));
    if (auto shadow = model_->getChildByName("shadow", true)) {
        shadow->setVisible(false);
    }
}

}  // namespace velto::test
