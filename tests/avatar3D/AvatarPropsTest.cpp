/*
 * Parses description texts with AvatarProps, reads the members back and writes them out again. The
 * fixture fixes both outside inputs of the defaults, the configured version and the random draw,
 * so a missing skin, version or sexe has one expected value. The tests go from texts that yield
 * nothing, through odd numbers and partial members, to a full round trip of writing and parsing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "avatar3D/AvatarProps.h"
#include "avatar3D/AvatarRandom.h"
#include "platform/core/StaticResets.h"
#include "utils/Config.h"
#include "utils/JSONUtil.h"
#include "utils/Log.h"

namespace velto {
namespace {

class AvatarPropsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt::StaticResets::resetAll();
        Config::setValue("VERSION_AVATARPROPS", 7);
        // The lambda reads the member through this, so a test can assign draw halfway and the next
        // description sees the new value.
        AvatarRandom::set([this] { return draw; });
    }
    void TearDown() override { rt::StaticResets::resetAll(); }
    double draw = 0.42;
};

TEST_F(AvatarPropsTest, EmptyAndUnreadableTextsGiveEveryDefault) {
    // Two of these are not JSON at all, two are JSON of another kind than an object, and {} is an
    // object with no members; the five must end in the same defaults. The draw of 0.42 becomes
    // skin 42 and sexe M.
    for (const char* text : {"", "{}", "[1,2]", "\"text\"", "{not json"}) {
        AvatarProps p(text);
        EXPECT_TRUE(p.style().isNull()) << text;
        EXPECT_EQ(p.species(), "human") << text;
        EXPECT_EQ(p.skin(), 42) << text;
        EXPECT_EQ(p.version(), 7) << text;
        EXPECT_EQ(p.sexe(), "M") << text;
        EXPECT_EQ(p.toString(),
                  R"({"style":null,"species":"human","animations":{"run":"run1","warm":"warm1",)"
                  R"("danse":"danse2"},"skin":42,"version":7,"sexe":"M"})")
            << text;
    }
    EXPECT_NE(Log::bufferToString().find("[AvatarProps::save]"), std::string::npos);
    // The draw is read when the object is built: 0.42 gave M above, 0.7 gives F.
    draw = 0.7;
    EXPECT_EQ(AvatarProps("").sexe(), "F");
}

TEST_F(AvatarPropsTest, WholeNumbersAndMembers) {
    struct Case {
        const char* skin;
        int expected;
    };
    // A quoted number counts as a number and a fraction is cut, so 42.7 gives 42. Words, booleans
    // and a value too large for an int give 0. 150 stays as it is: parsing does not limit the skin
    // to 0..100.
    for (const Case& c : std::vector<Case>{
             {"\"42\"", 42}, {"\"no\"", 0}, {"42.7", 42}, {"150", 150}, {"true", 0}, {"1e20", 0}}) {
        AvatarProps p(std::string(R"({"skin":)") + c.skin + R"(,"version":"3"})");
        EXPECT_EQ(p.skin(), c.expected) << c.skin;
        EXPECT_EQ(p.version(), 3);
    }
    // Given animations are laid over the defaults: warm is replaced, run and danse keep theirs,
    // and the unknown name x is kept too.
    AvatarProps p(R"({"sexe":"X","species":"cat","animations":{"warm":"warm3","x":"y"},)"
                  R"("style":{"2":"3"}})");
    EXPECT_EQ(p.sexe(), "X");
    EXPECT_EQ(p.species(), "cat");
    EXPECT_EQ(p.animations()["run"].toString(), "run1");
    EXPECT_EQ(p.animations()["warm"].toString(), "warm3");
    EXPECT_EQ(p.animations()["danse"].toString(), "danse2");
    EXPECT_EQ(p.animations()["x"].toString(), "y");
    EXPECT_EQ(p.style()["2"].toString(), "3");
}

TEST_F(AvatarPropsTest, WritingIsStableAndKeepsTheColourIndex) {
    AvatarProps p(R"({"style":{"0":"0","12":"4"},"colors":{"12":2},"skin":10,"sexe":"F"})");
    std::string text = p.toString();
    EXPECT_EQ(text, p.clone().toString());
    EXPECT_EQ(text, AvatarProps(text).toString());
    AvatarProps back(text);
    EXPECT_EQ(back.colors()["12"].toInt(), 2);
    EXPECT_EQ(back.style()["12"].toString(), "4");
    EXPECT_EQ(back.skin(), 10);
    EXPECT_EQ(back.sexe(), "F");
    // Setting merges the given animation names; setting none changes nothing.
    back.setAnimations(rt::Value::object({{"danse", "danse_epaule"}}));
    back.setAnimations(rt::Value());
    EXPECT_EQ(back.animations()["danse"].toString(), "danse_epaule");
    EXPECT_EQ(back.animations()["run"].toString(), "run1");
}

}  // namespace
}  // namespace velto
