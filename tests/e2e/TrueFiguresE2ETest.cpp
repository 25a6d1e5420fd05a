#include <gtest/gtest.h>

#include <set>
#include <string>

#include "classes/Navigation.h"
#include "classes/Player.h"
#include "support/ApplicationTest.h"
#include "utils/Texts.h"
#include "view/HUD/HUDCoins.h"
#include "view/HUD/HUDCredits.h"
#include "view/Interface.h"
#include "view/page/HomePage.h"
#include "view/page/LoginPage.h"

namespace velto {
namespace {

// What the player reads of their account (tokens, coins, level) is the account's, from the
// first frame it shows, against the development server and driven by taps and keys.
class TrueFiguresE2ETest : public test::ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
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

}  // namespace
}  // namespace velto
