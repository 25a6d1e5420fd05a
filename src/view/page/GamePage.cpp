/*
 * Hosts one game at a time and decides how the player may leave it. `enter` replaces the previous
 * game and its view, and the back key leads to `quitGame`, which closes the game or asks first.
 * `exit` removes the view but keeps the game object, which the next `enter` or the destructor
 * frees.
 */
#include "view/page/GamePage.h"

#include "classes/GameData.h"
#include "classes/LiveGame.h"
#include "classes/SFSGame.h"
#include "classes/popup/PopupManager.h"
#include "utils/Texts.h"
#include "utils/Updater.h"
#include "view/game/GameView.h"
#include "view/popup/PopupYesNo.h"

namespace velto {

GamePage::GamePage() : rt::SymbolClip("mcGamePage") {}

GamePage::~GamePage() {
    BackKeyStack::remove(this);
    if (view_) {
        view_->dispose();
    }
}

void GamePage::enter(const PageData& data) {
    // The previous game ended itself before it sent us home; only its object is left.
    removeView();
    listeners_.clear();
    game_.reset();
    ++entry_;
    game_ = std::make_unique<LiveGame>(GameData::fromValue(data.value), SFSGame::connection());
    listeners_.emplace_back(game_->onOkToLeave.add([this](bool ok) { onOkToLeave(ok); }, this));
    view_ = GameView::create(game_.get());
    addChild(view_);
    armBackKey("quitGame");
}

void GamePage::armBackKey(const std::string& id) {
    quit_ = BackKeyStack::add([this](const rt::Value&) { quitGame(); }, true, id, this);
}

void GamePage::onOkToLeave(bool ok) {
    if (game_) {
        // An uncharged game may be left whatever the signal says; a charged one only when `ok` is
        // true.
        game_->setCanCloseGame(ok || !game_->charged());
    }
}

void GamePage::quitGame() {
    if (!game_ || game_->isDisposed()) {
        return;
    }
    if (game_->canCloseGame()) {
        game_->closeGame("EXIT");
        return;
    }
    // The answer may come after the page is gone or a new game has begun. The weak pointer is
    // checked before any member is read, and the entry number tells games apart: a question asked
    // in entry 2 is ignored in entry 3.
    std::uint64_t entry = entry_;
    std::weak_ptr<rt::DisplayObject> weak = weak_from_this();
    PopupManager::add(PopupYesNo::create(Texts::get("POPUP_QUIT_GAME_MESSAGE"), Texts::get("EXIT")),
                      "quit_game", [this, weak, entry](const PopupResult& result) {
                          if (!weak.lock() || entry != entry_ || !game_ || game_->isDisposed()) {
                              return;
                          }
                          // Only the player's own "yes" leaves a charged game: a confirmation
                          // closed from outside, with no answer, keeps the player in it.
                          if (result.get(0).toString() == PopupYesNo::YES) {
                              game_->closeGame("EXIT");
                          } else {
                              // The player stays, so the back action is armed again for another
                              // try.
                              armBackKey("quitGame2");
                          }
                      });
}

bool GamePage::exit(const std::string&) {
    BackKeyStack::remove(this);
    quit_ = {};
    removeView();
    return true;
}

void GamePage::removeView() {
    if (view_) {
        view_->dispose();
        removeChild(view_);
        view_.reset();
    }
}

}  // namespace velto
