#include <gtest/gtest.h>

#include <set>
#include <string>

#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/SFSGame.h"
#include "support/ScriptedGameTest.h"
#include "utils/Texts.h"
#include "utils/keyboard/VKeyboard.h"
#include "view/HUD/HUDCoins.h"
#include "view/HUD/HUDCredits.h"
#include "view/Interface.h"
#include "view/game/EndGamePanel.h"
#include "view/game/GameView.h"
#include "view/page/GamePage.h"
#include "view/page/HomePage.h"
#include "view/page/LoginPage.h"
#include "view/popup/PopupSavePseudo.h"
#include "view/popup/PopupYesNo.h"

namespace velto {
namespace {

// What the player reads of their account (tokens, coins, level) is the account's, from the
// first frame it shows, against the development server and driven by taps and keys.
class TrueFiguresE2ETest : public test::ScriptedGameTest {
  protected:
    void SetUp() override {
        ScriptedGameTest::SetUp();
        control(R"({"gameMode":"scripted"})");
    }
    template <class T>
    static std::shared_ptr<T> hud(const std::string& key) {
        return std::dynamic_pointer_cast<T>(Interface::instance()->hudItems().at(key));
    }
};

// A relaunch on a stored account goes home at once while its guest login runs again: until
// the profile answers, the home page and the header show no figures, never a default level
// or count, and the profile is there without waiting on a retry.
TEST_F(TrueFiguresE2ETest, ARelaunchShowsOnlyTheAccountsFiguresAndArrivesAtOnce) {
    control(R"({"credits":{"tokens":7,"coins":55}})");
    guestToHome([] { return Player::me()->infoLoaded; });
    const std::string tokens = Texts::get("HOME_TOKENS", 7);
    const std::string level = Texts::get("HOME_LEVEL", Player::me()->level);
    quit();

    launch();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == HomePage::NAME; }))
        << logTail();
    const double arrived = clock.now();
    std::set<std::string> shown;
    auto real = [&] {
        auto* home = HomePage::instance();
        for (const auto& field : {home->txtTokens(), home->txtLevel()}) {
            if (field->visible()) {
                shown.insert(field->text());
            }
        }
        for (const auto& field : {hud<HUDCredits>("credits")->tf(), hud<HUDCoins>("coins")->tf()}) {
            if (field->visible() && !field->text().empty()) {
                shown.insert(field->text());
            }
        }
        return home->txtTokens()->visible() && home->txtTokens()->text() == tokens &&
               hud<HUDCoins>("coins")->tf()->text() == "55";
    };
    ASSERT_TRUE(runUntil(real, 300)) << logTail();
    // Four seconds was the wait of a retry on the key the new login had just replaced.
    EXPECT_LT(clock.now() - arrived, 2000) << logTail();
    EXPECT_EQ(shown, (std::set<std::string>{tokens, level, "7", "55"}));
}

// The chooser borrows the header's token widget and stops its countdown; a game joined from
// it hands the widget back, and the countdown ticks again at home, not frozen at what it
// showed when the chooser took it.
TEST_F(TrueFiguresE2ETest, TheTokenCountdownTicksAgainAfterAGameJoinedFromTheChooser) {
    guestToHome([] { return Player::me()->infoLoaded; });
    auto credits = hud<HUDCredits>("credits");
    ASSERT_TRUE(runUntil([&] { return credits->countDown()->visible(); })) << logTail();
    auto chooser = openPlayChooser();
    ASSERT_TRUE(chooser);
    tap(chooser->cards().front()->btnAction());
    passTheWayIn();
    ASSERT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); })) << logTail();
    rest();
    back();
    rest();
    if (auto confirm = popupOf<PopupYesNo>("quit_game")) {
        tap(confirm->btnYes());
    }
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == HomePage::NAME; }))
        << logTail();
    rest();
    ASSERT_TRUE(credits->countDown()->visible());
    const std::string before = credits->shownCountdown();
    rest(45);
    EXPECT_NE(credits->shownCountdown(), before) << "the countdown stands still";
    EXPECT_TRUE(credits->isCountingDown());
}

// The nickname entry with the on-screen keyboard up: OK stays in sight and takes the tap, and a
// refusal goes away as soon as the player types on.
TEST_F(TrueFiguresE2ETest, TheNicknameEntryKeepsOkReachableAndDropsAnOldRefusal) {
    guestToHome();
    auto chooser = openPlayChooser();
    ASSERT_TRUE(chooser);
    tap(chooser->cards().front()->btnAction());
    ASSERT_TRUE(runUntil([] {
        return hasPopup("popup_save_pseudo") || hasPopup("popup_network") || LiveGame::instance();
    })) << logTail();
    passNetworkCheck();
    ASSERT_TRUE(runUntil([] { return hasPopup("popup_save_pseudo"); })) << logTail();
    rest();
    auto entry = popupOf<PopupSavePseudo>("popup_save_pseudo");
    tap(entry->txtPseudo());
    rest(10);
    ASSERT_TRUE(VKeyboard::isActive()) << "the phone types on the on-screen keyboard";
    typeText("ab");
    // `tap` checks that the button is what the pointer reaches at its middle.
    tap(entry->btnOK());
    ASSERT_FALSE(entry->txtError()->text().empty()) << "two letters are too short";
    if (!VKeyboard::isActive()) {
        tap(entry->txtPseudo());
        rest(10);
    }
    typeText("c");
    EXPECT_EQ(entry->txtError()->text(), "") << "the refusal outlived the text it was about";
    rest(10);
    tap(entry->btnOK());
    ASSERT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); })) << logTail();
    EXPECT_EQ(Player::me()->pseudo(), "abc");
}

// A new player who loses their first game reads no victory at the results, whatever the login
// claims; the server counts the game, and the profile shows it played and not won.
TEST_F(TrueFiguresE2ETest, AFirstGameLostCountsNoVictory) {
    control(R"({"botSkill":1,"config":{"VIRTUAL_KEYBOARD":false}})");
    guestToHome([] { return Player::me()->infoLoaded; });
    EXPECT_EQ(Player::me()->stats["nbGames"].toNumber(), 0);
    EXPECT_EQ(Player::me()->stats["nbGamesWon"].toNumber(), 0);
    auto chooser = openPlayChooser();
    ASSERT_TRUE(chooser);
    tap(chooser->cards().front()->btnAction());
    passTheWayIn();
    ASSERT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); })) << logTail();
    auto page = std::dynamic_pointer_cast<GamePage>(Navigation::page(GamePage::NAME));
    ASSERT_TRUE(page && page->gameView());
    std::shared_ptr<GameView> view = page->gameView();
    // The player never buzzes: the bots, who know every track, leave them out after round 1.
    for (int turn = 0; turn < 600 && !view->endGamePanel(); ++turn) {
        directorStep();
        for (int i = 0; i < 7; ++i) {
            frame();
        }
    }
    ASSERT_TRUE(view->endGamePanel()) << logTail();
    EXPECT_FALSE(LiveGame::instance()->hasWon());
    auto victories = std::dynamic_pointer_cast<rt::TextField>(
        view->endGamePanel()->findPath("clipStat3.txtCounter"));
    ASSERT_TRUE(victories);
    EXPECT_EQ(victories->text(), "0/10");
    auto retry = view->endGamePanel()->findChild<rt::DisplayObject>("btnReplay");
    ASSERT_TRUE(runUntil([&] { return retry->alpha() >= 1; }));
    tap(retry);
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == HomePage::NAME; }))
        << logTail();
    ASSERT_TRUE(runUntil([] { return Player::me()->stats["nbGames"].toNumber() == 1; }))
        << logTail();
    EXPECT_EQ(Player::me()->stats["nbGamesWon"].toNumber(), 0);
}

}  // namespace
}  // namespace velto
