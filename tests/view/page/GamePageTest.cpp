/*
 * Checks when the back key leaves a game at once, when it asks first, and what each outcome of the
 * question does. Server commands are dispatched on SFSGame's static signal, the back key is
 * simulated through BackKeyStack, and the prompt is found among PopupManager's open containers.
 * The page listens to that shared state, so the fixture clears it and sets the popup layer before
 * entering the page, and leaves the page before clearing it again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "classes/SFSGame.h"
#include "classes/popup/PopupManager.h"
#include "utils/BackKeyStack.h"
#include "view/game/GameScreenWorld.h"
#include "view/page/GamePage.h"
#include "view/popup/PopupYesNo.h"

namespace velto {
namespace {

using test::J;

// The game page over the application's own game-server connection, fed its commands as the
// connection would, with the popup layer on the stage.
class GamePageTest : public test::GameScreenWorld {
  protected:
    void SetUp() override {
        test::GameScreenWorld::SetUp();
        PopupManager::reset();
        layer = rt::Sprite::create();
        layer->setPosition(400, 240);
        host->stage().addChild(layer);
        PopupManager::setLayer(layer);
        BackKeyStack::clear();
        page = std::make_shared<GamePage>();
        page->enter({});
    }
    void TearDown() override {
        page->exit("home");
        page.reset();
        PopupManager::reset();
        BackKeyStack::clear();
        test::GameScreenWorld::TearDown();
    }
    // Sends a command through the signal the connection uses, so the page handles it as if it had
    // come from the server.
    static void command(const std::string& name, const rt::Value& params) {
        SFSGame::onCommandReceived().dispatch(name, params);
    }
    // Gives null when no container is named quit_game, and also when that popup is not a
    // PopupYesNo.
    static std::shared_ptr<PopupYesNo> prompt() {
        for (auto& c : PopupManager::openContainers()) {
            if (c->popup()->name == "quit_game") {
                return std::dynamic_pointer_cast<PopupYesNo>(c->popup()->iPopup);
            }
        }
        return nullptr;
    }
    static bool armed(const char* id) {
        auto ids = BackKeyStack::ids();
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    std::shared_ptr<rt::Sprite> layer;
    std::shared_ptr<GamePage> page;
};

// Two ways to be free: charged with the server's consent, and uncharged without it. Either way the
// game is disposed of within 100 ms and no prompt opens.
TEST_F(GamePageTest, TheBackKeyLeavesAtOnceWhileLeavingIsFree) {
    struct Case {
        const char* charged;
        bool ok;
    };
    // An uncharged game is always free to leave, whatever the server says.
    for (const Case& c : {Case{"Y", true}, Case{"N", false}}) {
        SCOPED_TRACE(c.charged);
        // Entering again gives each case a new game, because the case before has ended its own.
        page->enter({});
        command("setCharged", rt::Value(c.charged));
        command("okToLeave", rt::Value::object({{"ok", c.ok}}));
        ASSERT_TRUE(BackKeyStack::call());
        run(100);
        EXPECT_TRUE(page->liveGame()->isDisposed());
        EXPECT_EQ(prompt(), nullptr);
    }
}

// In a charged game not yet free to leave, only the player's own "yes" leaves: "no", and a
// prompt closed by something else (a game ending, the way home), keep the player in the game.
TEST_F(GamePageTest, TheQuitPromptLeavesOnlyOnYes) {
    struct Case {
        const char* outcome;
        bool leaves;
    };
    const Case cases[] = {{"yes", true}, {"no", false}, {"closed from outside", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.outcome);
        page->enter({});
        command("setCharged", rt::Value("Y"));
        command("okToLeave", rt::Value::object({{"ok", false}}));
        ASSERT_TRUE(BackKeyStack::call());
        // The prompt is looked up only after it has had time to open.
        run(500);
        auto popup = prompt();
        ASSERT_TRUE(popup);
        EXPECT_FALSE(page->liveGame()->isDisposed());
        std::string outcome = c.outcome;
        if (outcome == "yes") {
            click(popup->btnYes());
        } else if (outcome == "no") {
            click(popup->btnNo());
        } else {
            // Closes the prompt without an answer, which must count as staying.
            PopupManager::closeAll();
        }
        run(1000);
        EXPECT_EQ(page->liveGame()->isDisposed(), c.leaves);
        if (!c.leaves) {
            EXPECT_TRUE(armed("quitGame2")) << "the back key asks again";
            ASSERT_TRUE(BackKeyStack::call());
            run(500);
            EXPECT_TRUE(prompt());
            // The second press opened another prompt; it is closed here so that the next case
            // starts without one.
            PopupManager::closeAll();
            run(500);
        }
    }
}

TEST_F(GamePageTest, AnAnswerThatComesAfterTheGameWentDoesNothing) {
    command("setCharged", rt::Value("Y"));
    command("okToLeave", rt::Value::object({{"ok", false}}));
    ASSERT_TRUE(BackKeyStack::call());
    run(500);
    auto popup = prompt();
    ASSERT_TRUE(popup);
    // A new game starts while the old prompt is still held by popup, so its yes button can be
    // clicked after the game it asked about has gone.
    page->enter({});
    LiveGame* next = page->liveGame();
    click(popup->btnYes());
    run(1000);
    // The late yes must neither replace the new game nor dispose of it.
    EXPECT_EQ(page->liveGame(), next);
    EXPECT_FALSE(next->isDisposed()) << "the yes was for the game before";
}

}  // namespace
}  // namespace velto
