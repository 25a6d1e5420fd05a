// The symbols of the home page, the play chooser, the playlist card and list, the end-of-game
// track previews, the nickname entry and the network meter against the children and labels
// their views drive, and how they look.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/display/Sprite.h"
#include "platform/render/HeadlessHost.h"
#include "support/GoldenImage.h"
#include "utils/Device.h"
#include "view/popup/PopupNetwork.h"
#include "view/popup/PopupSavePseudo.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class WayInSymbolsTest : public test::WayInWorld {
  protected:
    void useLanguage(const std::string& lang) {
        Texts::resetForTests();
        Texts::setLang(lang);
        Config::setValue("TEXTS_PLURAL_SEPARATOR", "###");
        std::ifstream in(std::string(VELTO_DATA_DIR "/texts/") + lang + "/texts.xml",
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Texts::processFile("texts.xml", text.str());
    }
};

TEST_F(WayInSymbolsTest, EverySymbolHasWhatItsViewDrives) {
    const std::vector<std::string> button = {"__label"};
    const std::vector<std::string> states = {"OUT", "OVER", "DOWN"};
    const struct {
        const char* symbol;
        std::vector<std::string> children;
        std::vector<std::string> labels;
    } contracts[] = {
        {"mcHomePage",
         {"btnSelectMode", "btnSelectMode.__label", "btnSelectMode.tuto", "btnSelectMode.tuto.tf",
          "btnEditor", "btnEditor2", "shadow", "bg", "bg.container_screen", "txtUserName",
          "container_avatar", "txtLevel", "txtTokens"},
         {}},
        {"mcHomePlayButton", button, states},
        {"mcHomeEditButton", button, states},
        {"mcPopupPlaylists", {"container_carousel"}, {}},
        {"mcPlaylistSelector",
         {"scroller.container_playlists", "scroller.leftArrow", "scroller.rightArrow",
          "scroller.the_mask", "jukebox.container_playlists", "jukebox.leftArrow",
          "jukebox.rightArrow", "jukebox.the_mask", "container_equalizer", "btnAll", "btnPrivate",
          "btnClose", "txtTitle", "txtMaintenance", "container_hud"},
         {}},
        {"mcScrollArrowLeft", {}, {"OUT", "OVER", "DOWN"}},
        {"mcScrollArrowRight", {}, {"OUT", "OVER", "DOWN"}},
        {"mcPopupAllPlaylists",
         {"txtTitle", "txtInput", "btnClose", "txtLoading", "txtPlaylistDefault",
          "scroller.container_lines", "scrollBtn", "container_playlist"},
         {}},
        {"mcItemPickerLine", {"txtPseudo", "icon", "icon.tf", "container_pic"}, {}},
        {"mcPlaylistPriceIcon", {"tf"}, {"FREE", "TOKEN", "COIN", "MASTER"}},
        {"mcTrackPreviewScroller", {"container_items", "the_mask", "leftArrow", "rightArrow"}, {}},
        {"mcTrackPreview", {"over", "container_preview"}, {"ITUNES", "SPOTIFY", "DEEZER"}},
        {"mcPlaylistView",
         {"btnAction", "btnAction.__label", "btnAction.icon", "btnAction.icon.tf", "clipInfo",
          "txtTitle", "txtInfo", "btnOver", "icon_play", "icon", "container_preview"},
         {"OPENED", "FEATURED", "TEMP", "NEXT", "LOCKED", "MASTER", "MASTER_OFF", "MASTER_NEXT",
          "UNLOCKED", "ALL", "PRIVATE"}},
        {"mcPlaylistIcon", {"tf"}, {"TOKEN", "COIN", "MASTER"}},
        {"mcPopupSavePseudo",
         {"txtTitle", "txtPseudo", "txtError", "btnOK", "btnOK.__label", "btnClose"},
         {}},
        {"mcPopupNetwork",
         {"txtTitle", "txtMessage", "signal", "btnOk", "btnWarning", "btnKo", "btnClose"},
         {}},
    };
    for (const auto& c : contracts) {
        auto missing = rt::SymbolLibrary::shared().checkContract(c.symbol, c.children, c.labels);
        EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    }
    auto signal = rt::SymbolLibrary::shared().createClip("mcNetworkSignal");
    ASSERT_TRUE(signal);
    // Seven frames: every level below the good ones has a frame of its own.
    EXPECT_EQ(signal->totalFrames(), 7);
}

// The nickname entry refusing a blank name and the meter on a fair network, drawn headless in
// each shipped language; the English ones are kept as golden pictures. With VELTO_SCREENSHOTS
// set to a folder, every picture is also written there to be looked at.
TEST_F(WayInSymbolsTest, TheEntryAndTheMeterInEnglishAndInFrench) {
    Config::setValue("NETWORK_OK", 100);
    Config::setValue("NETWORK_WARNING", 300);
    for (int i = 0; i < 6; ++i) {
        Device::addBoostTrafficValue(400);
    }
    const struct {
        const char* name;
        std::function<std::shared_ptr<IPopup>()> make;
    } shots[] = {
        {"popupSavePseudo",
         [] {
             auto p = PopupSavePseudo::create();
             p->txtPseudo()->setText("   ");
             return p;
         }},
        {"popupNetwork", [] { return PopupNetwork::create(); }},
    };
    // The popups at the centre of the screen, as the root layer has them once laid out.
    auto layer = rt::Sprite::create();
    layer->setPosition(400, 240);
    stage->addChild(layer);
    PopupManager::setLayer(layer);
    for (const char* lang : {"en", "fr"}) {
        useLanguage(lang);
        for (const auto& s : shots) {
            SCOPED_TRACE(std::string(s.name) + lang);
            rt::HeadlessHost host(stage);
            stage->setColor(0x336699);
            auto popup = s.make();
            PopupManager::show(popup, s.name);
            settle(500);
            if (auto entry = std::dynamic_pointer_cast<PopupSavePseudo>(popup)) {
                entry->validate();
            }
            host.step();
            if (std::string(lang) == "en") {
                EXPECT_TRUE(test::matchesGolden(host.surface(), s.name));
            }
            if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
                host.writePng(std::string(out) + "/" + s.name + "-" + lang + ".png");
            }
            PopupManager::closeAll();
            settle(300);
        }
    }
}

}  // namespace
}  // namespace velto
