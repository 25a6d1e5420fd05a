#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "classes/LiveGame.h"
#include "classes/Navigation.h"
#include "classes/Player.h"
#include "classes/SFSGame.h"
#include "classes/playlist/PlaylistManager.h"
#include "support/ApplicationTest.h"
#include "view/page/HomePage.h"

namespace velto {
namespace {

// The development server's store outlives the server: the client plays, the server is killed
// and started again on its state folder, the client is launched again on its own store.
class ServerRestartE2ETest : public test::ApplicationTest {
  protected:
    void SetUp() override {
        ApplicationTest::SetUp();
        control(R"({"gameMode":"scripted"})");
    }
    // The home page with the profile, the balances and the ranking loaded.
    static bool homeLoaded() {
        auto* home = HomePage::instance();
        return Navigation::currentPageName() == HomePage::NAME && home && home->rankingLoaded() &&
               Player::me()->nbTokens > 0;
    }
    // From the home page into a seated game on `playlistId`, as the play request takes it.
    LiveGame* joinGame(const std::string& playlistId) {
        PlaylistManager::load();
        EXPECT_TRUE(runUntil([] { return PlaylistManager::playlists().has_value(); }));
        auto entry = PlaylistManager::findBestPlaylistData(playlistId);
        if (!entry || !PlaylistManager::action(entry)) {
            ADD_FAILURE() << "playlist " << playlistId << " cannot be played";
            return nullptr;
        }
        passTheWayIn();
        EXPECT_TRUE(runUntil([] { return LiveGame::instance() && SFSGame::loggedIn(); }))
            << logTail();
        return LiveGame::instance();
    }
    // Scripted steps of the game until `done`; each step waits for the state it brings.
    bool stepUntil(LiveGame* game, const std::function<bool()>& done) {
        for (int turn = 0; turn < 400 && !done(); ++turn) {
            LiveGame::State before = game->state();
            control(R"({"gameSteps":1})");
            runUntil([&] { return game->state() != before; }, 30);
        }
        return done();
    }
    static bool over(LiveGame* game) {
        LiveGame::State s = game->state();
        return s == LiveGame::STATE_WIN || s == LiveGame::STATE_LOSE ||
               s == LiveGame::STATE_END_GAME;
    }
};

TEST_F(ServerRestartE2ETest, TheGuestsAccountWalletAndExperienceOutliveAKillOfTheServerMidGame) {
    guestToHome([] { return Player::me()->nbTokens > 0; });
    const int account = Player::me()->AMFUserId;
    ASSERT_GT(account, 0);
    ASSERT_TRUE(Player::me()->getEvent("EVENT_INTRO_WATCHED"));
    const int tokensAtStart = Player::me()->nbTokens;
    const int xpAtStart = Player::me()->xp;

    // A whole game on a playlist that costs a token brings experience.
    LiveGame* game = joinGame("103");
    ASSERT_TRUE(game);
    ASSERT_TRUE(stepUntil(game, [&] { return over(game); })) << game->state() << logTail();
    back();
    ASSERT_TRUE(runUntil([] { return Navigation::currentPageName() == HomePage::NAME; }));
    ASSERT_TRUE(runUntil([&] {
        return homeLoaded() && Player::me()->xp > xpAtStart &&
               Player::me()->nbTokens == tokensAtStart - 1;
    })) << Player::me()->xp
        << " " << Player::me()->nbTokens << logTail();
    const int xpEarned = Player::me()->xp;

    // The next game is charged as it starts; the server dies in its first question.
    game = joinGame("103");
    ASSERT_TRUE(game);
    ASSERT_TRUE(stepUntil(game, [&] { return game->state() == LiveGame::STATE_BUZZ_TIME; }))
        << game->state() << logTail();
    server.crash();
    quit();

    ASSERT_TRUE(server.start()) << "the server did not start again on its state folder";
    launch();
    ASSERT_TRUE(runUntil(homeLoaded)) << Navigation::currentPageName() << logTail();
    EXPECT_EQ(Player::me()->AMFUserId, account);
    EXPECT_EQ(Player::me()->nbTokens, tokensAtStart - 2);
    EXPECT_EQ(Player::me()->xp, xpEarned);
    EXPECT_TRUE(Player::me()->getEvent("EVENT_INTRO_WATCHED"));
    EXPECT_FALSE(hasPopup("popup_tuto_intro"));
}

}  // namespace
}  // namespace velto
