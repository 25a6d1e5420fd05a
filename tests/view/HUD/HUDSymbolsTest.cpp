// The symbols of the header widgets, the tooltip, the achievement banner and the popups of the
// way in that go with them, against what their views drive, and how they look.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "classes/RankingManager.h"
#include "classes/playlist/PlaylistManager.h"
#include "platform/display/MouseEvent.h"
#include "platform/display/Sprite.h"
#include "platform/render/HeadlessHost.h"
#include "support/GoldenImage.h"
#include "utils/Device.h"
#include "view/HUD/HUDConnection.h"
#include "view/HUD/HUDPlaylistName.h"
#include "view/Tooltip.h"
#include "view/achievements/AchievementNotifier.h"
#include "view/popup/PopupError.h"
#include "view/popup/PopupJoinPrivateGame.h"
#include "view/popup/PopupKeyboardIssue.h"
#include "view/popup/PopupNoCredit.h"
#include "view/popup/PopupUnlockPlaylist.h"
#include "view/popup/PopupYesNo.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

// Adds a language switch and picture taking to the world of the way in. Tests call useLanguage()
// before they build or show something, then shoot() once the display has settled.
class HUDSymbolsTest : public test::WayInWorld {
  protected:
    // The playlists are static and filled by one of the tests, so they are emptied before the base
    // class takes the rest down.
    void TearDown() override {
        PlaylistManager::reset();
        test::WayInWorld::TearDown();
    }
    void useLanguage(const std::string& lang) {
        // The order matters: the old texts go, the language is chosen, the plural separator is
        // set, and then the file is read. Applying the texts comes last, so that what is already
        // on display gets the new language too.
        Texts::resetForTests();
        Texts::setLang(lang);
        Config::setValue("TEXTS_PLURAL_SEPARATOR", "###");
        std::ifstream in(std::string(VELTO_DATA_DIR "/texts/") + lang + "/texts.xml",
                         std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        Texts::processFile("texts.xml", text.str());
        Tools::applyAllTexts();
    }
    void shoot(rt::HeadlessHost& host, const std::string& name, const std::string& lang,
               bool golden) {
        // One step of the host brings its surface up to date; without it the comparison would look
        // at an older frame.
        host.step();
        if (golden && lang == "en") {
            // A mismatch is recorded without ending the function, so the differing picture is
            // still written below and can be looked at.
            EXPECT_TRUE(test::matchesGolden(host.surface(), name));
        }
        // With the variable unset, getenv returns null and no file is written. The language is
        // part of the file name, which keeps the English and French pictures apart.
        if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
            host.writePng(std::string(out) + "/" + name + "-" + lang + ".png");
        }
    }
};

TEST_F(HUDSymbolsTest, EverySymbolHasWhatItsViewDrives) {
    const std::vector<std::string> states = {"OUT", "OVER", "DOWN"};
    // Each row names a symbol, the children its view looks up and the frame labels it jumps to. A
    // dotted name such as "countDown.tfH" is a child inside a child. An empty list asks for
    // nothing of that kind. When a view starts to use another child or label, its row has to grow
    // with it.
    const struct {
        const char* symbol;
        std::vector<std::string> children;
        std::vector<std::string> labels;
    } contracts[] = {
        {"mcHUDCredits",
         {"tf", "countDown", "countDown.tfH", "countDown.tfM", "countDown.tfS"},
         {}},
        {"mcHUDCoins", {"tf", "zone"}, {}},
        {"mcHUDXP", {"txtLevel", "clipMask"}, {}},
        {"mcHUDTournament", {"_new", "zone"}, states},
        {"mcHUDTopRanking", {"_new", "zone"}, states},
        {"mcHUDAchievements", {"_new", "txtPercent", "zone"}, states},
        {"mcHUDSurvey", {"__label", "zone"}, states},
        {"mcHUDConnection", {"tf"}, {}},
        {"mcHUDDisconnect", {"icon"}, states},
        {"mcHUDDisconnectIcon", {}, {"NORMAL", "WARNING"}},
        {"mcHUDSound", {"icon"}, states},
        {"mcHUDSoundIcon", {}, {"ON", "OFF"}},
        {"mcHUDPlaylistName", {"tf", "txtMode"}, {}},
        {"mcTooltip", {"bg", "clipText", "clipText.tf"}, {}},
        {"mcAchievementBadge", {"lock", "tf"}, {"DIPLOME", "BUZZER", "GLOVE", "CAT", "CUP"}},
        {"mcAchievementNotifier",
         {"container_badge", "txtTitle", "txtBadgeTitle", "clipDesc", "clipDesc.tf", "anim"},
         {}},
        {"mcPopupUnlockPlaylist",
         {"txtTitle", "btnClose", "container_playlist", "btnUnlock1", "btnUnlock1.__label",
          "btnUnlock1.icon", "btnUnlock1.tf", "btnUnlock2", "btnHelp"},
         {}},
        {"mcPriceButton", {"__label", "icon", "tf"}, {"OUT", "OVER", "DOWN", "INACTIVE"}},
        {"mcPriceIcon", {}, {"COIN", "TOKEN"}},
        {"mcPopupNoCredit",
         {"txtTitle", "txtMessage", "countDown", "countDown.tfH", "clipCampaign", "clipCampaign.tf",
          "btnClose", "btnFacebookConnect", "btnInviteFriends", "txtInviteFriendsMessage"},
         {"TOKEN", "COIN"}},
        {"mcPopupJoinPrivateGame",
         {"txtTitle", "txtCodeLabel", "txtTip", "txtCode", "bgCode", "btnOk", "btnPlay", "btnClose",
          "clipCreate", "clipCreate.txtLabel", "clipCreate.txtLink"},
         {}},
    };
    for (const auto& c : contracts) {
        SCOPED_TRACE(c.symbol);
        // The check returns what is absent, so a failure prints the names themselves, with the
        // symbol given by the trace. The loop goes on, and one run reports the gaps of all the
        // symbols.
        auto missing = rt::SymbolLibrary::shared().checkContract(c.symbol, c.children, c.labels);
        EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    }
    // These labels sit on the tooltip's background, not on the tooltip itself, whose row lists no
    // labels. They are therefore checked on a created clip.
    auto tooltip = rt::SymbolLibrary::shared().createClip("mcTooltip");
    auto bg = tooltip->findChild<rt::MovieClip>("bg");
    EXPECT_TRUE(Tools::hasLabel(bg, "NORMAL"));
    EXPECT_TRUE(Tools::hasLabel(bg, "WARNING"));
}

// The home header with a player's counters, a countdown, the buttons and the network warning,
// with a tooltip showing; drawn in each shipped language, the English one kept as a golden
// picture. With VELTO_SCREENSHOTS set to a folder, every picture is also written there.
TEST_F(HUDSymbolsTest, TheHeaderInEnglishAndInFrench) {
    ui->setPosition(400, 240);
    auto& me = *Player::me();
    me.infoLoaded = true;
    me.nbTokens = 12;
    me.nbCoins = 340;
    me.xp = 175;
    me.level = 2;
    // 7509 seconds ahead, which is 2 hours, 5 minutes and 9 seconds, so the hours, minutes and
    // seconds fields each have something to show.
    me.dtNextToken = Updater::totalTime() + (2 * 3600 + 5 * 60 + 9) * 1000.0;
    Player::updated().dispatch();
    // The global rank has moved by 2 while the week carries no figure, so the picture covers a
    // ranking button with news.
    RankingManager::rankingData() = rt::Value::object(
        {{"global", rt::Value::object({{"rankDiff", 2}})}, {"week", rt::Value::object()}});
    RankingManager::onRankingUpdated().dispatch();
    ui->onPageChanged("home");
    for (const char* lang : {"en", "fr"}) {
        useLanguage(lang);
        Device::networkStatus = "weak";
        // Assigning the status tells nobody. The widgets hear of it through this signal, so the
        // two lines belong together.
        Device::onNetworkStatus().dispatch();
        rt::HeadlessHost host(stage);
        stage->setColor(0x3a5f8f);
        auto coins = ui->hudItems().at("coins");
        auto zone =
            std::static_pointer_cast<rt::DisplayObjectContainer>(coins)->getChildByName("zone");
        // A point inside the coins widget is turned into stage coordinates, because the mouse
        // event carries its position in those. The event goes to the zone, the part of the widget
        // that takes the mouse.
        rt::Point at = coins->localToGlobal({40, 30});
        rt::MouseEvent over(rt::MouseEvent::MOUSE_OVER);
        over.stageX = at.x;
        over.stageY = at.y;
        zone->dispatchEvent(over);
        settle(1400);
        shoot(host, "hudHeader", lang, true);
        // The pointer leaves before the page changes, and the wait after it gives the tooltip time
        // to go, so it does not end up in the game picture.
        rt::MouseEvent out(rt::MouseEvent::MOUSE_OUT);
        zone->dispatchEvent(out);
        settle(400);
        ui->onPageChanged("game");
        // The mode is fetched through the texts and so follows the language of this pass, while
        // the playlist name is plain data and stays the same in both.
        HUDPlaylistName::instance()->setMode(Texts::get("PRIVATE_GAMES"));
        HUDPlaylistName::instance()->setName("Disco Fever");
        shoot(host, "hudHeaderGame", lang, false);
        // The page was set to home once, ahead of the loop. Without this the French pass would
        // take its header picture on the game page.
        ui->onPageChanged("home");
    }
}

TEST_F(HUDSymbolsTest, ThePopupsAndTheBannerInEnglishAndInFrench) {
    PlaylistManager::reset();
    PlaylistManager::load();
    // Answers the request that load() has just made, so it must come after it. The adjacent raw
    // strings join into one JSON text: playlist "7" uses the price profile "STD", which asks for
    // 30 coins or 3 tokens.
    http.replyHttp("getmusic/playlists",
                   R"({"maintenance":0,"ts":1700000000,"playlists":[{"id":"7",)"
                   R"("playlistLbl":"Disco Fever","imgUrl":"","pricingProfile":"STD"}],)"
                   R"("jukebox":[{"playlistId":"7"}],)"
                   R"("pricing":{"STD":[{"id":"P1","cur":"COIN","amount":30,"lbl":)"
                   R"("COINS"},{"id":"P2","cur":"TOKEN","amount":3,"lbl":"TOKENS"}]}})");
    frame();
    Config::setValue("NEW_FRIEND_REWARD", 5);
    // Popups are described by functions, not built here, so that each is made inside the loop,
    // after the language is set and with the player's figures it needs. The rows run in order and
    // share one player, so a row also sees what earlier rows left behind.
    const struct {
        const char* name;
        std::function<std::shared_ptr<IPopup>()> make;
        bool golden;
    } shots[] = {
        {"popupNoCredit",
         [] {
             auto& me = *Player::me();
             me.nbTokens = 0;
             me.nbCoins = 0;
             // 1507 seconds from the moment the popup is made, so both languages start their
             // countdown at 25 minutes and 7 seconds.
             me.dtNextToken = Updater::totalTime() + (25 * 60 + 7) * 1000.0;
             return PopupNoCredit::create("selector");
         },
         true},
        {"popupNoCreditCoins",
         [] {
             Player::me()->nbTokens = 4;
             Player::me()->nbCoins = 10;
             return PopupNoCredit::create("unlock");
         },
         false},
        {"popupUnlockPlaylist",
         [] {
             // The tokens are still 4 from the row before. With 10 coins the player can pay the
             // price of 3 tokens but not the one of 30 coins, so the picture has one price within
             // reach and one beyond it.
             Player::me()->nbCoins = 10;
             return PopupUnlockPlaylist::create("7");
         },
         false},
        {"popupJoinPrivateGame", [] { return PopupJoinPrivateGame::create(); }, false},
        {"popupJoinPrivateGameChecked",
         [] { return PopupJoinPrivateGame::create(std::string("PARTY7")); }, false},
        {"popupKeyboardIssue", [] { return PopupKeyboardIssue::create(); }, false},
        {"popupFullScreenNotWorking",
         [] {
             return PopupError::create("POPUP_FULLSCREEN_NOT_WORKING_MESSAGE",
                                       std::string("POPUP_FULLSCREEN_NOT_WORKING_TITLE"));
         },
         false},
        {"popupDisconnect",
         [] {
             return PopupYesNo::create(Texts::get("POPUP_DISCONNECT_MESSAGE"),
                                       Texts::get("POPUP_DISCONNECT_TITLE"), "YES", "CANCEL");
         },
         false},
    };
    auto layer = rt::Sprite::create();
    layer->setPosition(400, 240);
    // Added last, the layer is drawn above what the stage already holds, and popups shown from
    // here on land in it.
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
            // The name is turned into a string because comparing two char pointers would compare
            // addresses. This popup was created with a code and waits for the server's word on it,
            // so the reply can be given only once it is open.
            if (std::string(s.name) == "popupJoinPrivateGameChecked") {
                http.replyHttp("getPrivateGame",
                               R"({"nsId":"P7","sfsId":1,"playlistLbl":"Disco Fever"})");
                settle(700);
            }
            shoot(host, s.name, lang, s.golden);
            // The closing popup gets its own time to finish, so that it is not caught in the next
            // picture.
            PopupManager::closeAll();
            settle(300);
        }
        rt::HeadlessHost host(stage);
        // Docked at the top-right corner, as the root layer has it.
        auto corner = rt::Sprite::create();
        corner->setPosition(800, 40);
        stage->addChild(corner);
        auto banner = AchievementNotifier::create();
        corner->addChild(banner);
        Achievement a("FIRST_GAME", 1);
        // The category is one of the frame labels the badge symbol must have, as the table of the
        // first test demands.
        a.category = "BUZZER";
        a.titleId = "TOOLTIP_HUD_ACHIEVEMENTS";
        banner->add(a);
        settle(1600);
        shoot(host, "achievementBanner", lang, false);
        // The corner is made anew for each language. Left on the stage, the English banner would
        // still be there in the French picture.
        stage->removeChild(corner.get());
    }
}

}  // namespace
}  // namespace velto
