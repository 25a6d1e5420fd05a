/*
 * Checks how ColladaAnimationFile::read turns COLLADA text into channels of 4 x 4 matrices, and
 * what it does with odd or broken input. Two helpers build the XML: matrices() writes the numbers
 * and animation() wraps them in the sources of one node. The tests vary the document around these
 * pieces, then look at channel names, values and frame counts, or at the error text.
 */
#include "platform/three/ColladaAnimationFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace rt {
namespace {

// Each matrix is the identity with an x translation of tx0 + i, so a matrix can be recognised by
// its tx. The numbers run row by row, which puts tx at index 3.
std::string matrices(int count, float tx0) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        float v[16] = {1, 0, 0, tx0 + float(i), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (float f : v) {
            // Exactly one space between numbers and none in front: the reader splits at single
            // spaces, so an extra one would add a 0 and shift the values after it.
            if (!s.empty()) {
                s += ' ';
            }
            std::string n = std::to_string(f);
            s += n;
        }
    }
    return s;
}

// Only the last source is meant to be read. The "-output-transform" one is a decoy whose id
// contains "-output" without ending in it, and its text is no number.
std::string animation(const std::string& node, int frames, float tx0 = 0) {
    return "<animation id=\"" + node + "-anim\"><source id=\"" + node +
           "-Matrix-animation-input\"><float_array>0 1</float_array></source><source id=\"" + node +
           "-Matrix-animation-output-transform\"><float_array>bad</float_array></source>"
           "<source id=\"" +
           node + "-Matrix-animation-output\"><float_array count=\"" + std::to_string(frames * 16) +
           "\">" + matrices(frames, tx0) + "</float_array></source></animation>";
}

TEST(ColladaAnimationFileTest, LibraryAloneReadsLikeAWholeDocument) {
    std::string body = animation("hips", 3) + animation("head", 3, 10);
    std::string whole =
        "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/"
        "COLLADASchema\" version=\"1.4.1\"><asset/><library_animations>" +
        body + "</library_animations></COLLADA>";
    std::string alone = "<library_animations>" + body + "</library_animations>";
    for (const std::string& text : {whole, alone}) {
        auto r = ColladaAnimationFile::read(text, "wait.DAE");
        ASSERT_TRUE(r.ok()) << r.error();
        ASSERT_EQ(r->channels().size(), 2u);
        EXPECT_EQ(r->channels()[0].name, "hips");
        EXPECT_EQ(r->channels()[1].name, "head");
        EXPECT_EQ(r->totalFrames(), 3u);
        // Matrix 2 of "head", its numbers row by row.
        EXPECT_FLOAT_EQ(r->channels()[1].matrix(2).tx(), 12);
    }
}

// Three animations are offered and only "a" counts: "nested" lies deeper than a direct child of
// the library, and "second" is in a second library.
TEST(ColladaAnimationFileTest, OnlyDirectOutputSourcesOfTheLibrarysChildrenCount) {
    std::string text = "<COLLADA><library_animations>" + animation("a", 2) +
                       "<animation id=\"outer\"><animation>" + animation("nested", 2) +
                       "</animation></animation></library_animations>"
                       "<library_animations>" +
                       animation("second", 2) + "</library_animations></COLLADA>";
    auto r = ColladaAnimationFile::read(text, "f.DAE");
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r->channels().size(), 1u);
    EXPECT_EQ(r->channels()[0].name, "a");

    // A document without an animation library is not an error; it yields no channels and 0 frames.
    auto none = ColladaAnimationFile::read("<COLLADA><asset/></COLLADA>", "f.DAE");
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->channels().empty());
    EXPECT_EQ(none->totalFrames(), 0u);
}

// The text splits into "1", "", "2", "x" and "-3.5e1". An empty piece becomes 0 and a non-number
// NaN, so each piece keeps its place and the later values do not move up.
TEST(ColladaAnimationFileTest, ValuesAreTheTextSplitAtSingleSpaces) {
    std::string text =
        "<library_animations><animation><source id=\"n-output\"><float_array>1  2 x -3.5e1"
        "</float_array></source></animation></library_animations>";
    auto r = ColladaAnimationFile::read(text, "f.DAE");
    ASSERT_TRUE(r.ok());
    const auto& v = r->channels()[0].values;
    ASSERT_EQ(v.size(), 5u);
    EXPECT_FLOAT_EQ(v[0], 1);
    EXPECT_FLOAT_EQ(v[1], 0);  // the empty piece between two spaces
    EXPECT_FLOAT_EQ(v[2], 2);
    EXPECT_TRUE(std::isnan(v[3]));
    EXPECT_FLOAT_EQ(v[4], -35);
    EXPECT_EQ(r->channels()[0].matrixCount(), 0u);  // 5 numbers make no whole matrix
}

TEST(ColladaAnimationFileTest, AChannelOfAnotherLengthIsReadAsItIs) {
    std::string text =
        "<library_animations>" + animation("a", 4) + animation("b", 2) + "</library_animations>";
    auto r = ColladaAnimationFile::read(text, "f.DAE");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->totalFrames(), 4u);
    // totalFrames is 4 while "b" holds 2 matrices, so code walking the frames has to check each
    // channel's own matrixCount.
    EXPECT_EQ(r->channels()[1].matrixCount(), 2u);
}

TEST(ColladaAnimationFileTest, BadFilesGiveAnErrorNamingTheFile) {
    std::string huge;
    // One matrix more than MAX_MATRICES. The XML around it is well formed, so the size is the only
    // reason to refuse it.
    for (std::size_t i = 0; i < 16 * (ColladaAnimationFile::MAX_MATRICES + 1); ++i) {
        huge += "0 ";
    }
    const std::string cases[] = {
        "<library_animations><animation>",
        "not xml at all",
        "<library_animations><animation><source id=\"n-output\"><float_array>" + huge +
            "</float_array></source></animation></library_animations>",
    };
    for (const auto& text : cases) {
        auto r = ColladaAnimationFile::read(text, "anims/broken.DAE");
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error().find("anims/broken.DAE"), std::string::npos) << r.error();
    }
}

}  // namespace
}  // namespace rt
