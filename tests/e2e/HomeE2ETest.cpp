#include <gtest/gtest.h>

#include <string>

#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/SFSGame.h"
#include "platform/input/Keyboard.h"
#include "support/ApplicationTest.h"
#include "utils/LocalStorage.h"
#include "utils/Texts.h"
#include "view/page/HomePage.h"
#include "view/page/LoginPage.h"
#include "view/popup/PopupNetwork.h"
#include "view/popup/PopupPlaylists.h"
#include "view/popup/PopupSavePseudo.h"

namespace velto {
namespace {

// From a fresh store to a live game through the home page, driven only by taps and keys.
class HomeE2ETest : public test::ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        control(R"({"gameMode":"scripted"})");
    }
    static bool atHome() {
        auto* home = HomePage::instance();
        return Navigation::currentPageName() == HomePage::NAME && home && home->rankingLoaded() &&
               Player::me()->nbTokens > 0;
    }
    void guestToHome() {
        launch();
        ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }));
        auto login = std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
        ASSERT_TRUE(login);
        tap(login->findChild<rt::DisplayObject>("btnGuest"));
        ASSERT_TRUE(runUntil(atHome)) << Navigation::currentPageName() << logTail();
    }
    // A few frames so that the popups' entry animations end.
    void rest(int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            frame();
        }
    }
    void typeText(const std::string& text) {
        for (char c : text) {
            host.stage().keyDown(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(c));
            host.stage().textInput(std::string(1, c));
            host.stage().keyUp(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(c));
        }
    }
};

TEST_F(HomeE2ETest, AFreshGuestReachesALiveGameFromThePlayButton) {
    guestToHome();
    auto* home = HomePage::instance();
    EXPECT_TRUE(home->txtUserName()->visible());
    EXPECT_EQ(home->txtTokens()->text(), Texts::get("HOME_TOKENS", Player::me()->nbTokens));
    EXPECT_EQ(home->txtLevel()->text(), Texts::get("HOME_LEVEL", Player::me()->level));
    ASSERT_EQ(Player::me()->pseudo(), "") << "a fresh guest has no nickname yet";

    tap(home->btnSelectMode());
    ASSERT_TRUE(runUntil([] {
        auto chooser = popupOf<PopupPlaylists>("popup_gamemodes");
        return chooser && !chooser->cards().empty();
    })) << logTail();
    rest();
    auto chooser = popupOf<PopupPlaylists>("popup_gamemodes");
    tap(chooser->cards().front()->btnAction());

    // A first game asks for a nickname; the network prompt shows when the rating is not good.
    ASSERT_TRUE(runUntil([] {
        return hasPopup("popup_save_pseudo") || hasPopup("popup_network") || LiveGame::instance();
    })) << logTail();
    if (auto meter = popupOf<PopupNetwork>("popup_network")) {
        rest();
        tap(meter->btnOk());
        ASSERT_TRUE(runUntil([] { return hasPopup("popup_save_pseudo"); })) << logTail();
    }
    rest();
    auto entry = popupOf<PopupSavePseudo>("popup_save_pseudo");
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->txtPseudo()->focused());
    typeText("Melody");
    EXPECT_EQ(entry->txtPseudo()->text(), "Melody");
    tap(entry->btnOK());

    ASSERT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); }))
        << "the game server was not joined\n"
        << logTail();
    EXPECT_EQ(Navigation::currentPageName(), "game");
    EXPECT_EQ(Player::me()->pseudo(), "Melody");
    EXPECT_EQ(PopupManager::numPopups(), 0u);
}

// The home page and the chooser as a fresh guest sees them, in each shipped language; with
// VELTO_SCREENSHOTS set to a folder, both are written there to be looked at.
TEST_F(HomeE2ETest, TheHomePageAndTheChooserInEnglishAndInFrench) {
    for (const char* lang : {"en", "fr"}) {
        const struct { const char* lang; } c{lang};
        SCOPED_TRACE(c.lang);
        quit();
        std::filesystem::remove_all(folder);
        resetAppStatics();
        rt::PersistentStore::setDataFolder(folder.string());
        LocalStorage::setup("VELTO");
        LocalStorage::setGlobalOption("lastTarget", "deve");
        LocalStorage::setGlobalOption("lang", c.lang);
        LocalStorage::close();
        guestToHome();
        ASSERT_EQ(Texts::lang(), c.lang);
        auto* home = HomePage::instance();
        EXPECT_EQ(home->btnSelectMode()->findChild<rt::TextField>("__label")->text(),
                  Texts::get("PLAY_GAME_LABEL"));
        rest(40);
        host.step(1);
        if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
            host.writePng(std::string(out) + "/home-" + c.lang + ".png");
        }
        tap(HomePage::instance()->btnSelectMode());
        ASSERT_TRUE(runUntil([] {
            auto chooser = popupOf<PopupPlaylists>("popup_gamemodes");
            return chooser && !chooser->cards().empty();
        }));
        rest(40);
        if (const char* out = std::getenv("VELTO_SCREENSHOTS")) {
            host.step(1);
            host.writePng(std::string(out) + "/chooser-" + c.lang + ".png");
        }
    }
}

}  // namespace
}  // namespace velto
