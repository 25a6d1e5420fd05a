// The symbols of the news screen, its clips and the tutorial against the children and labels
// their views drive.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/symbols/SymbolLibrary.h"
#include "view/DialogWorld.h"

namespace velto {
namespace {

// Adds nothing to DialogWorld and only gives the test below a suite name of its own.
class HomeSymbolsTest : public test::DialogWorld {};

TEST_F(HomeSymbolsTest, EverySymbolHasWhatItsViewDrives) {
    // A dot leads into a child, so "clip.txtTitle" is the txtTitle inside clip.
    std::vector<std::string> topRank = {"clip", "clip.txtTitle", "clip.txtTip", "clip.txtSubTitle",
                                        "clip.container_avatar"};
    // Adds a name and a score field for each of the rows 0 to 4.
    for (int row = 0; row < 5; ++row) {
        topRank.push_back("clip.txtPseudo" + std::to_string(row));
        topRank.push_back("clip.txtXP" + std::to_string(row));
    }
    const std::vector<std::string> states = {"OUT", "OVER", "DOWN"};
    const struct {
        const char* symbol;
        std::vector<std::string> children;
        std::vector<std::string> labels;
    } contracts[] = {
        {"mcHomeScreen", {"container_news"}, {}},
        {"mcNewsImage", {"txtTitle", "container_image"}, {}},
        {"mcNewsText", {"txtTitle", "clipText", "clipText.tf"}, {}},
        {"mcNewsTopRank", topRank, {}},
        {"mcPopupTuto",
         {"image", "txtTitle", "txtMessage", "btnNext", "btnNext.__label", "btnPlay",
          "btnPlay.__label"},
         {}},
        {"mcTutoNextButton", {"__label"}, states},
        {"mcTutoPlayButton", {"__label"}, states},
    };
    // The result lists whatever the symbol lacks, so empty means complete, and the message prints
    // the missing names.
    for (const auto& c : contracts) {
        auto missing = rt::SymbolLibrary::shared().checkContract(c.symbol, c.children, c.labels);
        EXPECT_TRUE(missing.empty()) << c.symbol << ::testing::PrintToString(missing);
    }
    // Every page of the tutorial has its picture, drawn in English at least.
    auto tuto = rt::SymbolLibrary::shared().createClip("mcPopupTuto");
    ASSERT_TRUE(tuto);
    // With no frames the loop below would check nothing and still pass.
    ASSERT_GE(tuto->totalFrames(), 1);
    // Frames count from 1. The image is looked up again after each jump, since a frame can hold
    // its own instance.
    for (int page = 1; page <= tuto->totalFrames(); ++page) {
        tuto->gotoAndStop(page);
        auto image = tuto->findChild<rt::MovieClip>("image");
        ASSERT_TRUE(image) << page;
        // gotoAndStop reports whether the label was found, so a missing language fails here with
        // its page number.
        EXPECT_TRUE(image->gotoAndStop(std::string_view("en"))) << page;
        EXPECT_TRUE(image->gotoAndStop(std::string_view("fr"))) << page;
    }
}

}  // namespace
}  // namespace velto
