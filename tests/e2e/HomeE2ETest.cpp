#include <gtest/gtest.h>

#include <string>

#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/SFSGame.h"
#include "platform/input/Keyboard.h"
#include "support/ApplicationTest.h"
#include "utils/ILanguageSwitch.h"
#include "utils/LocalStorage.h"
#include "utils/Texts.h"
#include "view/home/HomeScreen.h"
#include "view/page/HomePage.h"
#include "view/page/LoginPage.h"
#include "view/popup/PopupNetwork.h"
#include "view/popup/PopupPlaylists.h"
#include "view/popup/PopupSavePseudo.h"
#include "view/popup/PopupTuto.h"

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
};

TEST_F(HomeE2ETest, AFreshGuestReachesALiveGameFromThePlayButton) {
    guestToHome(atHome);
    auto* home = HomePage::instance();
    EXPECT_TRUE(home->txtUserName()->visible());
    EXPECT_EQ(home->txtTokens()->text(), Texts::get("HOME_TOKENS", Player::me()->nbTokens));
    EXPECT_EQ(home->txtLevel()->text(), Texts::get("HOME_LEVEL", Player::me()->level));
    ASSERT_EQ(Player::me()->pseudo(), "") << "a fresh guest has no nickname yet";

    auto chooser = openPlayChooser();
    ASSERT_TRUE(chooser);
    tap(chooser->cards().front()->btnAction());

    // A first game asks for a nickname; the network prompt shows when the rating is not good.
    ASSERT_TRUE(runUntil([] {
        return hasPopup("popup_save_pseudo") || hasPopup("popup_network") || LiveGame::instance();
    })) << logTail();
    passNetworkCheck();
    ASSERT_TRUE(runUntil([] { return hasPopup("popup_save_pseudo"); })) << logTail();
    rest();
    auto entry = popupOf<PopupSavePseudo>("popup_save_pseudo");
    ASSERT_TRUE(entry);
    // The field takes input when pressed.
    tap(entry->txtPseudo());
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    typeText("melody");
    EXPECT_EQ(entry->txtPseudo()->text(), "melody");
    confirmEntry(entry->btnOK());

    ASSERT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); }))
        << "the game server was not joined\n"
        << logTail();
    EXPECT_EQ(Navigation::currentPageName(), "game");
    EXPECT_EQ(Player::me()->pseudo(), "melody");
    // Joining closed the popups of the way in.
    EXPECT_FALSE(hasPopup("popup_gamemodes"));
    EXPECT_FALSE(hasPopup("popup_save_pseudo"));
}

// The home page and the chooser as a guest sees them, in each shipped language; with
// VELTO_SCREENSHOTS set to a folder, both are written there to be looked at.
TEST_F(HomeE2ETest, TheHomePageAndTheChooserInEnglishAndInFrench) {
    guestToHome(atHome);
    for (const std::string lang : {"en", "fr"}) {
        SCOPED_TRACE(lang);
        if (lang != "en") {
            // The language chooser's switch: the texts of the other language, the same page.
            PopupManager::closeAll();
            bool switched = false;
            LanguageSwitch::get().switchLang(lang, [&] { switched = true; });
            ASSERT_TRUE(runUntil([&] { return switched && atHome(); })) << logTail();
        }
        ASSERT_EQ(Texts::lang(), lang);
        auto* home = HomePage::instance();
        EXPECT_EQ(home->btnSelectMode()->findChild<rt::TextField>("__label")->text(),
                  Texts::get("PLAY_GAME_LABEL"));
        rest(40);
        const char* out = std::getenv("VELTO_SCREENSHOTS");
        if (out) {
            host.writePng(std::string(out) + "/home-" + lang + ".png");
        }
        tapPlay();
        ASSERT_TRUE(runUntil([] {
            auto chooser = popupOf<PopupPlaylists>("popup_gamemodes");
            return chooser && !chooser->cards().empty();
        }));
        rest(40);
        if (out) {
            host.writePng(std::string(out) + "/chooser-" + lang + ".png");
        }
    }
}

// A first connection shows the welcome tutorial over the home page; read through and closed,
// it leaves the home page with its news rotating. With VELTO_SCREENSHOTS set, each page of the
// tutorial and the home page with its news are written there, in English and in French.
TEST_F(HomeE2ETest, AFirstConnectionShowsTheTutorialThenTheHomePageWithItsNews) {
    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == LoginPage::NAME; }));
    auto login = std::dynamic_pointer_cast<LoginPage>(Navigation::page(LoginPage::NAME));
    ASSERT_TRUE(login);
    tap(login->findChild<rt::DisplayObject>("btnGuest"));
    ASSERT_TRUE(runUntil([] { return hasPopup("popup_tuto_intro"); })) << logTail();
    EXPECT_EQ(Navigation::currentPageName(), HomePage::NAME);
    EXPECT_TRUE(Player::me()->getEvent("EVENT_INTRO_WATCHED"));
    const char* out = std::getenv("VELTO_SCREENSHOTS");
    rest(30);
    auto tuto = popupOf<PopupTuto>("popup_tuto_intro");
    ASSERT_TRUE(tuto);
    EXPECT_TRUE(tuto->welcome());
    int pages = 1;
    while (tuto->btnNext()->visible()) {
        if (out) {
            host.writePng(std::string(out) + "/tuto-en-" + std::to_string(tuto->page()) + ".png");
        }
        tap(tuto->btnNext());
        ++pages;
    }
    EXPECT_EQ(pages, tuto->lastPage());
    if (out) {
        host.writePng(std::string(out) + "/tuto-en-" + std::to_string(tuto->page()) + ".png");
    }
    tap(tuto->btnPlay());
    ASSERT_TRUE(runUntil([] { return !hasPopup("popup_tuto_intro") && atHome(); })) << logTail();
    // The news play in turn.
    ASSERT_TRUE(runUntil([] {
        auto* screen = HomeScreen::instance();
        return screen && screen->current() && screen->loaded().size() >= 2;
    })) << logTail();
    int first = HomeScreen::instance()->current()->rank();
    ASSERT_TRUE(runUntil([first] {
        auto* clip = HomeScreen::instance()->current();
        return clip && clip->rank() != first;
    })) << logTail();
    rest(40);
    if (out) {
        host.writePng(std::string(out) + "/home-news-en.png");
    }
    // The same screens in French.
    PopupManager::closeAll();
    bool switched = false;
    LanguageSwitch::get().switchLang("fr", [&] { switched = true; });
    ASSERT_TRUE(runUntil([&] { return switched && atHome(); })) << logTail();
    rest(40);
    if (out) {
        host.writePng(std::string(out) + "/home-news-fr.png");
    }
    PopupManager::show(PopupTuto::create(), "popup_tuto");
    rest(30);
    auto again = popupOf<PopupTuto>("popup_tuto");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->image()->currentLabel(), "fr");
    for (int page = 1; out && page <= again->lastPage(); ++page) {
        host.writePng(std::string(out) + "/tuto-fr-" + std::to_string(page) + ".png");
        if (page < again->lastPage()) {
            tap(again->btnNext());
        }
    }
}

}  // namespace
}  // namespace velto
