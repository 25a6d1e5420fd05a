/*
 * Checks the generated avatar files against the code that loads them, then renders dressed avatars
 * and compares them with golden pictures. The first two tests compare no pictures: COLLADA
 * documents must load without warnings, and names in the definition XML must resolve to model
 * nodes, materials, clips, files and catalog items. The other two build an AvatarDresser for each
 * picture, call dress and then pose on it, and hand it to frame, which renders it in the fixture's
 * view. SetUp loads the clip library that the definition test and the dresser both use.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <assimp/scene.h>
#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/symbols/SymbolLibrary.h"
#include "platform/three/BitmapMaterial.h"
#include "platform/three/ClipMaterial.h"
#include "platform/three/ColladaAnimationFile.h"
#include "platform/three/ColladaModel.h"
#include "platform/three/ColorMaterial.h"
#include "platform/three/CompositeMaterial.h"
#include "platform/three/SceneView.h"
#include "support/AvatarDresser.h"
#include "support/GoldenImage.h"

namespace rt {
namespace {

// Paths are built by plain concatenation, so this has to end with a separator.
const std::string& DIR = velto::test::AvatarDresser::directory();
using velto::test::AvatarDresser;

// Binary mode keeps the bytes as stored, which the byte-order mark check depends on. A file that
// cannot be opened reads as an empty string, so the failure shows up in the caller's checks.
std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class AvatarAssetsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto problems = lib.loadFile(DIR + "items/avatar_items.json");
        // The message after << is evaluated only when the expectation fails, so front() is not
        // called on an empty list. The warning check on animation files relies on the same thing.
        EXPECT_TRUE(problems.empty()) << problems.front();
        view = SceneView::create(760, 600);
        auto target = view->scene()->addChild(Node3D::create("cameraTarget"));
        target->setZ(300);
        view->camera()->setTarget(target);
    }

    // A frame as the desks take it: the model's layer in a 190 x 570 picture.
    BitmapDataPtr frame(AvatarDresser& d) {
        auto model = d.model();
        d.place();
        view->scene()->addChild(model, "avatar");
        auto layer = view->layerOf(model);
        view->singleRender();
        auto bd = BitmapData::create(190, 570, true, 0);
        // The shift puts the layer's origin in the middle of the picture: 190 / 2 = 95 and 570 / 2
        // = 285.
        layer->drawInto(*bd, Matrix::translation(95, 285));
        // The view lives as long as the test, so a model left in the scene would still be there
        // when the next avatar is rendered.
        view->scene()->removeChild(*model);
        return bd;
    }

    // Writes a PNG for viewing by eye, only when AVATAR_PREVIEW names a folder. The tests call it
    // before the golden comparison, so the picture is there even if the comparison fails.
    void look(const BitmapDataPtr& bd, const std::string& name) {
        if (const char* out = std::getenv("AVATAR_PREVIEW")) {
            bd->writePng(std::string(out) + "/" + name + ".png");
        }
    }

    SymbolLibrary lib;
    std::shared_ptr<SceneView> view;
};

// Counts what the COLLADA reader warns of while it reads a document.
struct WarningCount : Assimp::LogStream {
    std::vector<std::string> lines;
    // The text is copied because the pointer belongs to the logger and need not outlive the call.
    void write(const char* m) override { lines.emplace_back(m); }
};

TEST_F(AvatarAssetsTest, EveryGeneratedColladaFileIsReadWithoutAWarning) {
    int models = 0, animations = 0;
    // The extension match is case-sensitive, so a file ending in ".dae" would be passed over and
    // missing from the totals below.
    for (const auto& e : std::filesystem::recursive_directory_iterator(DIR)) {
        if (e.path().extension() != ".DAE") {
            continue;
        }
        std::string path = e.path().string();
        if (path.find("/anims/") != std::string::npos) {
            // Animation files hold a skeleton and its tracks, no mesh.
            WarningCount warnings;
            // With 0 for the default streams, the logger writes only to the stream attached next.
            Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
            Assimp::DefaultLogger::get()->attachStream(&warnings,
                                                       Assimp::Logger::Warn | Assimp::Logger::Err);
            Assimp::Importer importer;
            const aiScene* scene = importer.ReadFile(path, 0);
            // An attached stream belongs to the logger, which deletes it when killed. This one is
            // a local variable, so it must be detached first, and with the same severities, or it
            // stays attached for the rest. Both steps come before the first ASSERT, whose early
            // return would otherwise leave the global logger running.
            Assimp::DefaultLogger::get()->detachStream(&warnings,
                                                       Assimp::Logger::Warn | Assimp::Logger::Err);
            Assimp::DefaultLogger::kill();
            // The importer owns the scene, so these checks have to run while it is still in scope.
            ASSERT_TRUE(scene) << path << ": " << importer.GetErrorString();
            EXPECT_EQ(scene->mNumAnimations, 1u) << path;
            EXPECT_TRUE(warnings.lines.empty()) << path << ": " << warnings.lines.front();
            auto file = ColladaAnimationFile::read(readText(path), path);
            ASSERT_TRUE(file.ok()) << file.error();
            EXPECT_EQ(file->channels().size(), 17u) << path;
            ++animations;
        } else {
            auto model = ColladaModel::create("m");
            EXPECT_EQ(model->loadFile(path), "");
            for (const auto& w : model->warnings()) {
                // One failure per warning, without stopping, so a single run lists the problems of
                // the whole tree.
                ADD_FAILURE() << path << ": " << w;
            }
            ++models;
        }
    }
    EXPECT_EQ(animations, 5);
    // A lower bound of 26, so more models may be added, whereas the number of animation files is
    // fixed. Both totals also catch a wrong or empty directory, where the loop would check
    // nothing.
    EXPECT_GE(models, 2 + 4 + 15 + 5);
}

TEST_F(AvatarAssetsTest, TheDefinitionsHoldEveryNameOthersLookUp) {
    std::set<std::string> catalog;
    {
        std::string text = readText(DIR + "catalog.json");
        // Treats the catalog as a run of quoted strings instead of parsing the JSON, so entries
        // must not contain escaped quotes. The item id is the second comma-separated field: from
        // "x,top,7" a is 1 and b is 5, and substr(2, 3) gives "top".
        for (std::size_t at = 0; (at = text.find('"', at)) != std::string::npos;) {
            std::size_t end = text.find('"', at + 1);
            std::string entry = text.substr(at + 1, end - at - 1);
            auto a = entry.find(','), b = entry.find(',', a + 1);
            catalog.insert(entry.substr(a + 1, b - a - 1));
            at = end + 1;
        }
    }
    for (const char* sex : {"M", "F"}) {
        std::string path = DIR + "avatar" + sex + ".xml";
        std::string text = readText(path);
        // The male file starts with a byte-order mark, the female file without.
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0) == 0, std::string(sex) == "M") << path;
        pugi::xml_document def;
        ASSERT_TRUE(def.load_string(text.c_str()));
        // pugixml returns empty nodes and empty strings for what is absent, so a missing element
        // does not crash here. It leaves the sets below empty, and the checks after the loops
        // report it.
        auto data = def.child("data");
        auto model = ColladaModel::create("avatar");
        ASSERT_EQ(model->loadFile(DIR + data.child("Model").attribute("fileName").value()), "");
        EXPECT_TRUE(model->getChildByName("shadow", true)) << path;
        EXPECT_TRUE(model->getMaterialByName("matBody")) << path;
        std::set<std::string> groups, features, animations;
        bool skin = false, species = false;
        for (auto g : data.child("Style").children("FeatureGroup")) {
            groups.insert(g.attribute("name").value());
            std::string target = g.attribute("targetName").value();
            EXPECT_TRUE(target.empty() || model->getChildByName(target, true)) << target;
            for (auto f : g.children("Feature")) {
                std::string name = f.attribute("name").value();
                features.insert(name);
                std::set<std::string> arts;
                for (auto a : f.children("Art")) {
                    arts.insert(a.attribute("name").value());
                    std::string asset = a.attribute("asset").value();
                    // An asset is one of three things: a file that must exist, a value starting
                    // with 0x that is not looked up, or the name of a clip in the library. A clip
                    // needs all five emotion labels, since a face is drawn for each of them.
                    if (asset.ends_with(".png") || asset.ends_with(".DAE")) {
                        EXPECT_TRUE(std::filesystem::exists(DIR + asset)) << asset;
                    } else if (!asset.empty() && asset.rfind("0x", 0) != 0) {
                        auto clip = lib.createClip(asset);
                        ASSERT_TRUE(clip) << asset;
                        for (const char* e : {"NORMAL", "HAPPY", "VERY_HAPPY", "ANGRY", "SAD"}) {
                            EXPECT_TRUE(clip->gotoAndStop(e)) << asset << " " << e;
                        }
                    }
                    std::string item = a.attribute("itemId").value();
                    if (!item.empty()) {
                        EXPECT_TRUE(catalog.count(item)) << item;
                    }
                }
                // One matching feature anywhere in the definition is enough, hence |=. For
                // species, the four arts must sit together in the same feature; spread over
                // several they do not count.
                skin |= name.find("skin") != std::string::npos && arts.count("skin");
                species |= name.find("type") != std::string::npos && arts.count("human") &&
                           arts.count("cat") && arts.count("venus") && arts.count("mars");
            }
        }
        for (auto a : data.child("Animations").children("Animation")) {
            animations.insert(a.attribute("name").value());
            EXPECT_TRUE(std::filesystem::exists(DIR + a.attribute("url").value()));
        }
        for (const char* g : {"face", "glasses", "hairs"}) {
            EXPECT_TRUE(groups.count(g)) << path << " " << g;
        }
        for (const char* f : {"body_tops", "body_pants", "body_shoes", "face_object", "face_eyes",
                              "face_mouth", "face_nose"}) {
            EXPECT_TRUE(features.count(f)) << path << " " << f;
        }
        EXPECT_TRUE(skin && species) << path;
        for (const char* a : {"wait", "warm3", "danse_epaule", "public2", "public3"}) {
            EXPECT_TRUE(animations.count(a)) << path << " " << a;
        }
    }
}

// One avatar to draw. The name becomes part of the golden picture's name, so renaming a row needs
// a renamed picture; choice maps a feature to the art picked for it, and is empty for the two "-a"
// looks.
struct Look {
    const char* sex;
    const char* name;
    std::map<std::string, std::string> choice;
    const char* species;
    std::uint32_t skin;
};

const Look LOOKS[] = {
    {"M", "man-a", {}, "human", 0xC98B62},
    {"M",
     "man-b",
     {{"body_tops", "top_M_check"},
      {"body_pants", "pant_M_shorts"},
      {"body_shoes", "shoes_M_red"},
      {"hairs_model", "hair_M_spiky"},
      {"hairs_color", "haircolor_blond"},
      {"glasses_model", "glasses_round"},
      {"face_eyes", "eyes_M_big"},
      {"face_mouth", "mouth_M_wide"}},
     "cat",
     0xE06030},
    {"F", "woman-a", {}, "human", 0xF0C4A0},
    {"F",
     "woman-b",
     {{"body_tops", "top_F_dress_dots"},
      {"body_shoes", "shoes_F_ballet"},
      {"hairs_model", "hair_F_ponytail"},
      {"hairs_color", "haircolor_ginger"},
      {"glasses_model", "glasses_heart"},
      {"face_object", "face_F_blush"}},
     "venus",
     0x65DCF0},
};

// Frame 10 of "wait" is fixed, since another frame would give another pose and no longer match the
// golden pictures. Each step returns an error text, and ASSERT stops before a half-dressed avatar
// is drawn.
TEST_F(AvatarAssetsTest, EachModelPosedInWaitAndDressedTwoWays) {
    for (const auto& l : LOOKS) {
        AvatarDresser d(l.sex, lib);
        ASSERT_EQ(d.error(), "");
        ASSERT_EQ(d.dress(l.choice, l.species, l.skin, "NORMAL"), "");
        ASSERT_EQ(d.pose("wait", 10), "");
        auto bd = frame(d);
        look(bd, l.name);
        EXPECT_TRUE(velto::test::matchesGolden(bd->surface(), std::string("three-") + l.name));
    }
}

TEST_F(AvatarAssetsTest, OneFacePerEmotion) {
    const char* emotions[] = {"NORMAL", "HAPPY", "VERY_HAPPY", "ANGRY", "SAD"};
    int k = 0;
    for (const char* e : emotions) {
        // Picks rows 0 and 2 in turn, the man and the woman with no choices: NORMAL, VERY_HAPPY
        // and SAD use man-a, HAPPY and ANGRY use woman-a. Reordering LOOKS would change which face
        // each golden picture shows.
        const Look& l = LOOKS[(k++ % 2) * 2];
        AvatarDresser d(l.sex, lib);
        ASSERT_EQ(d.dress(l.choice, l.species, l.skin, e), "");
        ASSERT_EQ(d.pose("wait", 0), "");
        auto full = frame(d);
        auto face = BitmapData::create(190, 200, true, 0);
        // Cuts rows 40 to 239 out of the 570 at full width, so the comparison covers the head area
        // and not the whole figure.
        face->copyPixels(*full, {0, 40, 190, 200}, {0, 0});
        look(face, std::string("face-") + e);
        EXPECT_TRUE(velto::test::matchesGolden(face->surface(), std::string("three-face-") + e));
    }
}

}  // namespace
}  // namespace rt
