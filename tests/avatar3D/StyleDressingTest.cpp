/*
 * Loads a small avatar definition and checks what each feature wears and how the worn arts stack
 * up on the body material. A style map from feature id to art id goes into style->load; colours
 * are composed at once, a picture on its first use only after pump. Later tests tint pictures,
 * draw random arts, lock parts and save the result as text. Random choice needs a catalogue, which
 * the fixture leaves out until a test calls catalogue(), so each test decides whether items count.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "avatar3D/A3DColorSet.h"
#include "avatar3D/AvatarWorld.h"
#include "avatar3D/EditorLocks.h"
#include "platform/three/BitmapMaterial.h"
#include "platform/three/ColorMaterial.h"
#include "platform/three/CompositeMaterial.h"

namespace velto {
namespace {

// Colour layers stacked on the body, pictures that tint and are tinted, weighted clothes for
// the species and the editor's locks.
const char* DEFINITION = R"(<data>
  <Model fileName="man_hq.DAE"/>
  <Style>
    <FeatureGroup name="body" targetName="" materialName="matBody">
      <Feature name="body_skin" id="0" layer="0" autoLoad="1">
        <Art name="skin" id="0" asset="0xC95719" proba="1" isDefault="1"/>
      </Feature>
      <Feature name="body_print" id="1" layer="1">
        <Art name="red" id="0" asset="0xFF0000" isDefault="1"/>
        <Art name="blue" id="1" asset="0x0000FF"/>
      </Feature>
      <Feature name="body_pants" id="2" layer="2" colors="0xFFFFFF;0xFF0000">
        <Art name="jeans" id="0" asset="arts/pants/pant_M_jeans.png" proba="1" itemId="A"/>
        <Art name="chinos" id="1" asset="arts/pants/pant_M_chinos.png" proba="1" itemId="A"/>
      </Feature>
      <Feature name="body_paint" id="3" layer="3" target="body_pants">
        <Art name="green" id="0" asset="0x00FF00"/>
      </Feature>
      <Feature name="body_tops" id="4" layer="4">
        <Art name="a" id="0" asset="0x010101" proba="5" itemId="TOP_A" isDefault="1"/>
        <Art name="b" id="1" asset="0x020202" proba="5" itemId="top_b"/>
        <Art name="c" id="2" asset="0x030303" proba="1" itemId="TOP_CAT" species="cat,venus"/>
        <Art name="d" id="3" asset="0x040404" proba="0" itemId="TOP_A"/>
        <Art name="e" id="4" asset="0x050505" proba="9" itemId="NOT_IN_CATALOGUE"/>
      </Feature>
    </FeatureGroup>
    <FeatureGroup name="hairs" targetName="head" materialName="matHair">
      <Feature name="hairs_color" id="5" layer="0">
        <Art name="dark" id="0" asset="0x2A1D16" proba="1" itemId="TOP_A" isDefault="1"/>
        <Art name="blond" id="1" asset="0xE8C15A" proba="1" itemId="TOP_A"/>
      </Feature>
    </FeatureGroup>
  </Style>
  <Animations/>
</data>)";

class StyleDressingTest : public test::AvatarWorld {
  protected:
    void SetUp() override {
        AvatarWorld::SetUp();
        // Written before load, which reads the definition by this name. It lies directly in the
        // avatar folder, beside the links to the shipped model and pictures that it names.
        write("dress.xml", DEFINITION);
        avatar = load("avatarM", "dress.xml");
        ASSERT_EQ(events.back(), "LOADING_COMPLETE");
        style = avatar->style();
    }
    // Names the items of the definition except NOT_IN_CATALOGUE, so art e can't be drawn although
    // its weight of 9 is the highest. TOP_B stands here in upper case while the art says top_b;
    // the two must still match.
    void catalogue() {
        ItemsManager::setCatalog(
            rt::Value::array({"1,A,G,0", "2,TOP_A,G,0", "3,TOP_B,G,0", "4,TOP_CAT,G,0"}));
    }
    // The colours stacked on the body, bottom first; 0 for a picture.
    std::vector<std::uint32_t> bodyStack() const {
        std::vector<std::uint32_t> out;
        auto composite = std::dynamic_pointer_cast<rt::CompositeMaterial>(
            avatar->node()->getMaterialByName("matBody"));
        // With no composite on the body the list is empty, so a comparison fails instead of the
        // test crashing.
        if (!composite) {
            return out;
        }
        for (const auto& m : composite->materials()) {
            auto c = std::dynamic_pointer_cast<rt::ColorMaterial>(m);
            out.push_back(c ? c->fillColor() : 0);
        }
        return out;
    }
    // Gives a dash for a feature that wears nothing, which happens when no art was asked for and
    // none is the default. The feature name itself must exist, as the result is used unchecked.
    std::string worn(const std::string& feature) const {
        auto art = style->getFeatureByName(feature)->currentArt();
        return art ? art->name() : "-";
    }

    std::shared_ptr<KVAvatar> avatar;
    A3DStylePtr style;
};

TEST_F(StyleDressingTest, LayersStackBottomFirstAndAnEarlierDressingNeverStays) {
    // An empty map asks for nothing, so defaults are worn: skin, red print and top a. The pants
    // have no default art and add no layer, not even an empty one.
    style->load(rt::Value::object());
    EXPECT_EQ(bodyStack(), (std::vector<std::uint32_t>{0xC95719, 0xFF0000, 0x010101}));
    EXPECT_EQ(worn("body_pants"), "-");

    style->load(rt::Value::object({{"1", "1"}, {"2", "1"}, {"4", "2"}}));
    pump();  // the picture arrives and its group recomposes
    // Four layers in the order of the layer attribute: skin, blue print, the picture shown as 0,
    // then top c.
    EXPECT_EQ(bodyStack(), (std::vector<std::uint32_t>{0xC95719, 0x0000FF, 0, 0x030303}));
    // The live map names every feature that took an art, asked or not.
    rt::Value live = style->currentStyle();
    EXPECT_EQ(live["0"].toString(), "0");
    EXPECT_EQ(live["2"].toString(), "1");

    // The next player names art ids the features lack: they wear their defaults (or nothing),
    // not the previous player's clothes.
    style->load(rt::Value::object({{"1", "9"}, {"2", "9"}, {"4", "x"}}));
    EXPECT_EQ(worn("body_print"), "red");
    EXPECT_EQ(worn("body_pants"), "-");
    EXPECT_EQ(worn("body_tops"), "a");
    EXPECT_EQ(bodyStack(), (std::vector<std::uint32_t>{0xC95719, 0xFF0000, 0x010101}));
    EXPECT_EQ(live["4"].toString(), "0");  // the same object, kept up to date

    // Null differs from an empty map: the empty one dresses in defaults, null is logged and
    // randomizes.
    style->load(rt::Value(nullptr));
    EXPECT_NE(Log::bufferToString().find("Load avatar style : object is null -> randomize"),
              std::string::npos);
}

TEST_F(StyleDressingTest, APictureMaterialDestroyedByAChangeIsRebuiltWhenWornAgain) {
    auto pants = style->getFeatureByName("body_pants");
    style->load(rt::Value::object({{"2", "0"}}));
    pump();
    auto jeans = pants->currentArt();
    ASSERT_EQ(jeans->type(), A3DArt::TYPE_BITMAP_MATERIAL);
    style->load(rt::Value::object({{"2", "1"}}));
    pump();
    // Changing to the chinos releases the material of the jeans, although this test still holds
    // the art itself.
    EXPECT_FALSE(jeans->material());
    style->load(rt::Value::object({{"2", "0"}}));
    // No pump comes between load and this check: the second time, the picture must be there at
    // once.
    ASSERT_TRUE(jeans->material());
    ASSERT_TRUE(jeans->material()->bitmap());
    EXPECT_EQ(jeans->material()->bitmap()->width(), 256);
    EXPECT_EQ(bodyStack().size(), 4u);  // skin, print, jeans, top
}

TEST_F(StyleDressingTest, ColourSetsTintAndAColourArtPaintsItsTarget) {
    auto pants = style->getFeatureByName("body_pants");
    style->load(rt::Value::object({{"2", "0"}}));
    pump();
    auto jeans = pants->currentArt();
    // A pixel that the picture covers.
    int px = -1, py = -1;
    auto bd = jeans->material()->bitmap();
    // Tries every fourth pixel for one that is fully opaque with a green of at least 0x20. On a
    // pixel without green or blue, the red tint below would remove nothing and the check would
    // prove little. Setting px also ends the outer loop.
    for (int y = 0; y < bd->height() && px < 0; y += 4) {
        for (int x = 0; x < bd->width(); x += 4) {
            if ((bd->getPixel32(x, y) >> 24) == 0xFF && (bd->getPixel(x, y) & 0xFFFF) > 0x2020) {
                px = x, py = y;
                break;
            }
        }
    }
    ASSERT_GE(px, 0);
    // Read before the tint is chosen, as the reference for the red channel.
    std::uint32_t plain = bd->getPixel(px, py);
    // Index 1 is the second entry of the feature's colors, 0xFF0000. Tinting multiplies the
    // channels: red times 0xFF stays as it was, apart from rounding, while green and blue times 0
    // vanish.
    pants->colorSet()->setCurrentId(1);
    pants->setCurrentArt(jeans);  // worn again: tinted red, nothing released
    std::uint32_t red = jeans->material()->bitmap()->getPixel(px, py);
    EXPECT_EQ(red & 0xFFFF, 0u);
    EXPECT_NEAR(double(red >> 16), double(plain >> 16), 2);

    // The paint feature colours the pants' picture and stacks nothing of its own.
    style->getFeatureByName("body_paint")->setArtById("0");
    // Choosing the art does not repaint the target by itself here; update composes the style again
    // and applies the paint.
    style->update();
    auto painted = jeans->material()->bitmap();
    // Opaque and pure green: the paint replaces the picture's colour, where a tint would only have
    // scaled it.
    EXPECT_EQ(painted->getPixel32(px, py), 0xFF00FF00u);
    // Still four layers, with the painted picture as the 0. The green of body_paint is not among
    // them because that feature has a target.
    EXPECT_EQ(bodyStack(), (std::vector<std::uint32_t>{0xC95719, 0xFF0000, 0, 0x010101}));
}

TEST_F(StyleDressingTest, ColourSetsFromText) {
    struct Case {
        const char* text;
        std::vector<std::uint32_t> colors;
    };
    // Entries are separated by semicolons, and one that is no number becomes 0. An empty text
    // still gives one colour, 0, so there is a current colour to ask for.
    for (const Case& c : {Case{"0xFF0000;0x00FF00", {0xFF0000, 0x00FF00}}, Case{"", {0}},
                          Case{"abc;12", {0, 12}}}) {
        A3DColorSet set(c.text);
        EXPECT_EQ(set.colors(), c.colors) << c.text;
        EXPECT_EQ(set.currentId(), 0);
        // Index 5 lies outside each of these sets, so the current colour stays the first.
        set.setCurrentId(5);
        EXPECT_EQ(set.currentId(), 0);
        EXPECT_EQ(set.currentColor(), c.colors[0]);
    }
}

TEST_F(StyleDressingTest, RandomDressingDrawsByWeightAmongTheCatalogueAndTheSpecies) {
    auto tops = style->getFeatureByName("body_tops");
    EXPECT_EQ(tops->getRandomArt("all")->name(), "a");  // no catalogue: the default
    catalogue();
    struct Case {
        const char* species;
        double draw;
        const char* art;
    };
    // Human: a (5) and b (5, its item named in lower case) of total 10; cat and venus add c (1).
    for (const Case& c : {Case{"human", 0, "a"}, Case{"human", 0.5, "a"}, Case{"human", 0.51, "b"},
                          Case{"human", 0.99, "b"}, Case{"cat", 0.99, "c"},
                          Case{"venus", 0.95, "c"}, Case{"mars", 0.99, "b"}}) {
        // The draw is scaled by the total weight and the first art whose running sum reaches it is
        // taken. For a human 0.5 gives 5, still within a, and 0.51 gives 5.1, which falls to b.
        // For a cat the total is 11, so 0.99 gives 10.89, past the 10 of a and b, and lands on c.
        // An unknown species such as mars gets the arts that name no species.
        avatar->setSpecies(c.species);
        draw = c.draw;
        EXPECT_EQ(tops->getRandomArt("all")->name(), c.art) << c.species << " " << c.draw;
    }
}

TEST_F(StyleDressingTest, TheEditorsLocksKeepTheirPartsOnlyInEditorMode) {
    catalogue();
    style->getFeatureByName("body_tops")->setArtByName("d");  // weight 0, kept all the same
    style->getFeatureByName("hairs_color")->setArtByName("blond");
    struct Case {
        bool head, body;
        const char* mode;
        const char* top;
        const char* hair;
    };
    // The lowest draw takes the first art of a feature, a and dark, so an unlocked part visibly
    // changes from d and blond.
    draw = 0;
    // The head lock keeps the hair and the body lock keeps the top, each on its own. The last case
    // has both locks on but another mode, and both parts are drawn again.
    for (const Case& c :
         {Case{true, true, "editor", "d", "blond"}, Case{false, true, "editor", "d", "dark"},
          Case{true, false, "editor", "a", "blond"}, Case{true, true, "all", "a", "dark"}}) {
        // Put on again in each round, because randomizing the case before may have taken them off.
        style->getFeatureByName("body_tops")->setArtByName("d");
        style->getFeatureByName("hairs_color")->setArtByName("blond");
        EditorLocks::headLocked = c.head;
        EditorLocks::bodyLocked = c.body;
        avatar->randomize(c.mode, 10);
        EXPECT_EQ(worn("body_tops"), c.top) << c.mode << c.head << c.body;
        EXPECT_EQ(worn("hairs_color"), c.hair) << c.mode << c.head << c.body;
        EXPECT_EQ(avatar->currentProps().skin(), 10);
        EXPECT_EQ(avatar->currentProps().species(), "human");
    }
    // The locks are static and outlive this avatar, so they are opened again for whatever runs
    // next.
    EditorLocks::headLocked = EditorLocks::bodyLocked = false;
}

TEST_F(StyleDressingTest, SkinShadesFollowTheSpecies) {
    struct Case {
        const char* species;
        int skin;
        std::uint32_t color;
    };
    // Shades between two stops are blended channel by channel and rounded down. Human 25 lies
    // halfway between 0 and 50: 0xFF and 0xA0 give 0xCF, 0xAE and 0x57 give 0x82, 0x50 and 0x28
    // give 0x3C. An unknown species gives 0.
    for (const Case& c :
         {Case{"human", 50, 0xA05728}, Case{"human", 0, 0xFFAE50}, Case{"human", 100, 0x502B14},
          Case{"human", 25, 0xCF823C}, Case{"cat", 50, 0xE43224}, Case{"unknown", 30, 0}}) {
        avatar->setSpecies(c.species);
        EXPECT_EQ(avatar->getColorAt(c.skin), c.color) << c.species << " " << c.skin;
    }
    avatar->setSpecies("human");
    draw = 0.5;  // a shade outside 0..100 draws anew: 50
    EXPECT_EQ(avatar->getColorAt(150), 0xA05728u);
    // Setting the skin also repaints the material of the skin art, which is read back here.
    avatar->setSkin(0);
    auto skin = std::dynamic_pointer_cast<rt::ColorMaterial>(
        style->getFeatureByName("body_skin")->getArtByName("skin")->material());
    EXPECT_EQ(skin->fillColor(), 0xFFAE50u);
}

TEST_F(StyleDressingTest, TheDrawnTintIsSavedWithTheDescription) {
    catalogue();
    // Jeans and chinos weigh 1 each, so 0.75 of 2 is 1.5 and passes the jeans. The same draw over
    // two tints gives 1.5, cut to index 1.
    draw = 0.75;  // chinos, colour 1
    avatar->randomize("all", 20);
    pump();
    EXPECT_EQ(worn("body_pants"), "chinos");
    std::string text = avatar->currentProps().toString();
    // The key is the feature's id, 2 for body_pants, and the value is the index into its colours,
    // not the colour itself.
    EXPECT_NE(text.find(R"("colors":{"2":1})"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("sexe":"M")"), std::string::npos) << text;

    auto other = load("avatarM", "dress.xml");
    // A fresh draw would now give jeans in the first tint, so chinos in tint 1 can only come from
    // the text.
    draw = 0;
    AvatarProps props(text);
    other->loadAvatarProps(&props);
    pump();
    EXPECT_EQ(other->style()->getFeatureByName("body_pants")->currentArt()->name(), "chinos");
    EXPECT_EQ(other->style()->getFeatureByName("body_pants")->colorSet()->currentId(), 1);
    // Writing the second avatar gives the same text, so skin, species and the rest survive too,
    // not just the pants.
    EXPECT_EQ(other->currentProps().toString(), text);
}

}  // namespace
}  // namespace velto
