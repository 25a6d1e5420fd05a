#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avatar3D/AvatarDefinition.h"
#include "avatar3D/AvatarWorld.h"

namespace velto {
namespace {

bool has(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

class AvatarModelTest : public test::AvatarWorld {};

TEST_F(AvatarModelTest, ShippedDefinitionsLoadWithAndWithoutAByteOrderMark) {
    struct Case {
        const char* name;
        const char* file;
        bool bom;
        const char* clothes;
    };
    for (const Case& c : {Case{"avatarM", "avatarM.xml", true, "body_tops"},
                          Case{"avatarF", "avatarF.xml", false, "body_pants"}}) {
        events.clear();
        std::ifstream in(std::string(VELTO_DATA_DIR) + "/3d/avatar/" + c.file);
        EXPECT_EQ(in.get() == 0xEF, c.bom) << c.file;
        auto avatar = load(c.name, c.file);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "LOADING_COMPLETE") << c.file;
        EXPECT_TRUE(has(events, "LOADING_PROGRESS 30%")) << c.file;
        EXPECT_TRUE(has(events, "LOADING_PROGRESS 80%")) << c.file;
        EXPECT_TRUE(has(events, "LOADING_PROGRESS 100%")) << c.file;
        EXPECT_EQ(Avatar3D::DIRECTORY, "data/3d/avatar/");
        ASSERT_TRUE(avatar->style());
        std::vector<std::string> groups;
        for (const auto& g : avatar->style()->groups()) {
            groups.push_back(g->name());
        }
        for (const char* g : {"body", "face", "glasses", "hairs"}) {
            EXPECT_TRUE(has(groups, g)) << c.file << " " << g;
        }
        EXPECT_EQ(avatar->style()->groups().front()->materialName(), "matBody");
        EXPECT_TRUE(avatar->style()->getFeatureByName(c.clothes)) << c.file;
        EXPECT_TRUE(avatar->getBoneByName("COLLADA_Scene"));
        EXPECT_TRUE(avatar->getBoneByName("shadow"));
        EXPECT_TRUE(avatar->getBoneByName(c.name));
        ASSERT_EQ(avatar->skinFeatures().size() >= 1, true);
        EXPECT_EQ(avatar->skinFeatures().front()->name(), "body_skin");
        // A random first look keeps the model's own sex and its own placement.
        avatar->loadAvatarProps();
        EXPECT_EQ(avatar->currentProps().sexe(), std::string(c.name).substr(6));
        avatar->placeAtRest();
        EXPECT_EQ(avatar->node()->y(), c.name == std::string("avatarM") ? -100 : -90);
        EXPECT_EQ(avatar->node()->z(), 300);
    }
}

TEST_F(AvatarModelTest, BrokenFilesEndTheLoadingWithAnErrorNamingTheFile) {
    write("bad.xml", "<data><Model fileName=\"man_hq.DAE\"><Style>");
    write("nostyle.xml", "<data><Model fileName=\"man_hq.DAE\"/><Animations/></data>");
    write("nomodel.xml", "<data><Model fileName=\"none.DAE\"/><Style/><Animations/></data>");
    write("junk.DAE", "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\">junk");
    write("junk.xml", "<data><Model fileName=\"junk.DAE\"/><Style/><Animations/></data>");
    write("escape.xml",
          "<data><Model fileName=\"../../../etc/passwd\"/><Style/><Animations/></data>");
    struct Case {
        const char* definition;
        const char* named;
    };
    for (const Case& c : {Case{"missing.xml", "missing.xml"}, Case{"bad.xml", "bad.xml"},
                          Case{"nostyle.xml", "nostyle.xml"}, Case{"nomodel.xml", "none.DAE"},
                          Case{"junk.xml", "junk.DAE"}, Case{"escape.xml", "etc/passwd"}}) {
        events.clear();
        auto avatar = load("avatarM", c.definition);
        ASSERT_FALSE(events.empty()) << c.definition;
        EXPECT_EQ(events.back().rfind("LOADING_ERROR ", 0), 0u) << events.back();
        EXPECT_NE(events.back().find(c.named), std::string::npos) << events.back();
        EXPECT_FALSE(has(events, "LOADING_COMPLETE")) << c.definition;
        EXPECT_FALSE(avatar->style()) << c.definition;
    }
}

TEST_F(AvatarModelTest, DefinitionAttributesGoToTheirPropertiesAndFailuresAreSkipped) {
    write("attrs.xml", R"(<?xml version="1.0"?>
<data>
  <Model fileName="man_hq.DAE" offsetRotationY="15" bogus="1" scaleY="wide" visible="1"/>
  <Style>
    <FeatureGroup materialName="matBody" colour="red">
      <Feature name="a" layer="1" id="7" colors="0xFF0000;0x00FF00" autoLoad="1" target="b">
        <Art id="0" asset="0x000000" isDefault="1" proba="2" species="cat,venus"/>
        <Art name="zero" id="1" asset="0"/>
      </Feature>
      <Feature name="b" layer="1" id="8"/>
      <Feature layer="0" id="9"/>
      <Feature name="deep" layer="-4" id="10"><Wrap><Art name="nested" id="0"/></Wrap></Feature>
    </FeatureGroup>
  </Style>
  <Animations/>
</data>)");
    auto avatar = load("avatarM", "attrs.xml");
    ASSERT_EQ(events.back(), "LOADING_COMPLETE");
    EXPECT_EQ(avatar->offsetRotationY(), 15);
    avatar->setRotationY(10);
    EXPECT_FLOAT_EQ(avatar->node()->rotationY(), 25);
    std::string log = Log::bufferToString();
    EXPECT_NE(log.find("[AVATAR3D] no property bogus"), std::string::npos) << log;
    EXPECT_NE(log.find("[AVATAR3D] no property scaleY"), std::string::npos) << log;

    auto& group = *avatar->style()->groups().front();
    EXPECT_EQ(group.name(), "unnamed_group0");
    EXPECT_EQ(group.options().at("colour"), "red");
    std::vector<std::pair<int, std::string>> layers;
    for (const auto& [layer, f] : group.features()) {
        layers.emplace_back(layer, f->name());
    }
    // Two features given layer 1 end on 1 and the next free layer, in document order.
    EXPECT_EQ(layers, (std::vector<std::pair<int, std::string>>{
                          {0, "unnamed_feature2"}, {1, "a"}, {2, "b"}, {3, "deep"}}));
    auto a = group.getFeatureByName("a");
    EXPECT_EQ(a->id(), "7");
    ASSERT_TRUE(a->colorSet());
    EXPECT_EQ(a->colorSet()->numColors(), 2);
    EXPECT_EQ(a->option("autoLoad"), "1");
    EXPECT_EQ(a->option("target"), "b");
    ASSERT_EQ(a->arts().size(), 2u);
    const auto& black = a->arts()[0];
    EXPECT_EQ(black->name(), "unnamed_art0");
    EXPECT_EQ(black->type(), A3DArt::TYPE_COLOR_MATERIAL);
    EXPECT_EQ(black->proba(), 2);
    EXPECT_TRUE(black->canBeUsedBySpecies("venus"));
    EXPECT_FALSE(black->canBeUsedBySpecies("cat,venus"));
    EXPECT_FALSE(black->canBeUsedBySpecies("human"));
    EXPECT_EQ(a->arts()[1]->type(), A3DArt::TYPE_UNDEFINED);  // autoLoad: built at once
    EXPECT_EQ(a->defaultArt(), black);
    EXPECT_EQ(group.getFeatureByName("deep")->arts().front()->name(), "nested");
}

TEST_F(AvatarModelTest, PathsOfDefinitionsStayInTheirFolder) {
    struct Case {
        const char* path;
        bool safe;
    };
    for (const Case& c : {Case{"man_hq.DAE", true}, Case{"arts/tops/a.png", true},
                          Case{"../x.png", false}, Case{"/etc/x.png", false},
                          Case{"arts/../../x.png", false}, Case{"http://host/x.png", false},
                          Case{"a\\b.png", false}, Case{"", false}, Case{"a//b.png", false}}) {
        EXPECT_EQ(AvatarDefinition::isSafePath(c.path), c.safe) << c.path;
    }
}

}  // namespace
}  // namespace velto
