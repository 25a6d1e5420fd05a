/*
 * Dresses two models by feature and art names, renders each in a fixed pose and compares the
 * picture with a stored one. The names are first turned into the ids that AvatarProps holds, then
 * the props go through loadAvatarProps as a saved description would. Skin colour, emotion and
 * animation frame are set after that, because the picture depends on them as well. The item
 * libraries and the catalogue must be loaded before the first model is dressed.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "avatar3D/AvatarWorld.h"
#include "platform/three/ColorMaterial.h"
#include "platform/three/SceneView.h"
#include "support/GoldenImage.h"

namespace velto {
namespace {

// The looks of the engine's golden pictures, dressed through the avatar classes from a
// description: the pictures must come out the same.
struct Look {
    const char* model;
    const char* golden;
    std::map<std::string, std::string> choice;  // feature name to art name
    const char* species;
    // Painted straight onto the skin arts, in place of the shade the props lead to.
    std::uint32_t skin;
};

class DressedRenderTest : public test::AvatarWorld {
  protected:
    void SetUp() override {
        AvatarWorld::SetUp();
        ItemsManager::addFile("data/3d/avatar/items/avatar_items.json");
        // Starts the library without pumping; the pump inside loadCatalog below runs the timers of
        // both.
        ItemsManager::load();
        loadCatalog();
        view = rt::SceneView::create(760, 600);
        auto target = view->scene()->addChild(rt::Node3D::create("cameraTarget"));
        target->setZ(300);
        view->camera()->setTarget(target);
    }
    // Renders the model alone and returns its layer as a picture of 190 by 570 on a transparent
    // ground. The model is put at rest and its shadow hidden first, so neither position nor shadow
    // can alter the comparison.
    rt::BitmapDataPtr frame(KVAvatar& avatar) {
        auto model = avatar.node();
        avatar.placeAtRest();
        model->setZ(180);
        avatar.hideShadow();
        view->scene()->addChild(model);
        auto layer = view->layerOf(model);
        view->singleRender();
        auto bd = rt::BitmapData::create(190, 570, true, 0);
        // Moves the layer's origin to the middle of the picture: 95 is half of 190 and 285 half of
        // 570.
        layer->drawInto(*bd, rt::Matrix::translation(95, 285));
        // The view is shared by both looks, so the model has to leave the scene before the next
        // one is rendered.
        view->scene()->removeChild(*model);
        // With this environment variable set to a folder, each picture is also written there under
        // the avatar's name, for looking at by eye.
        if (const char* out = std::getenv("AVATAR_PREVIEW")) {
            bd->writePng(std::string(out) + "/" + avatar.name() + ".png");
        }
        return bd;
    }
    std::shared_ptr<rt::SceneView> view;
};

TEST_F(DressedRenderTest, ADescriptionDressesAsTheEngineGoldenPicturesShow) {
    const Look looks[] = {{"avatarM",
                           "three-man-b",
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
                          {"avatarF",
                           "three-woman-b",
                           {{"body_tops", "top_F_dress_dots"},
                            {"body_shoes", "shoes_F_ballet"},
                            {"hairs_model", "hair_F_ponytail"},
                            {"hairs_color", "haircolor_ginger"},
                            {"glasses_model", "glasses_heart"},
                            {"face_object", "face_F_blush"}},
                           "venus",
                           0x65DCF0}};
    for (const auto& l : looks) {
        auto avatar = load(l.model, std::string(l.model) + ".xml");
        pump();
        ASSERT_EQ(events.back(), "LOADING_COMPLETE");
        auto style = rt::Value::object();
        for (const auto& [feature, art] : l.choice) {
            auto f = avatar->style()->getFeatureByName(feature);
            // Stops at a name the definition lacks; otherwise the next line would call through a
            // null feature or art.
            ASSERT_TRUE(f && f->getArtByName(art)) << feature << " " << art;
            style.set(f->id(), f->getArtByName(art)->id());
        }
        AvatarProps props;
        props.setStyle(style);
        props.setSpecies(l.species);
        avatar->loadAvatarProps(&props);
        pump();
        // Has to come after the props are loaded, as loading them sets a skin shade of its own.
        // The cast is unchecked: it relies on each skin feature having an art named skin whose
        // material is a plain colour.
        for (const auto& f : avatar->skinFeatures()) {
            std::static_pointer_cast<rt::ColorMaterial>(f->getArtByName("skin")->material())
                ->setFillColor(l.skin);
        }
        avatar->setEmotion("NORMAL");
        auto wait = avatar->animController()->play("wait", false, 0);
        ASSERT_TRUE(wait);
        pump();
        // Set after the pump so that the animation's pending work is done; frame 11 then fixes the
        // pose that the stored picture shows.
        wait->setFrame(11);
        EXPECT_TRUE(test::matchesGolden(frame(*avatar)->surface(), l.golden)) << l.golden;
    }
}

}  // namespace
}  // namespace velto
