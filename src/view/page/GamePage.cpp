#include "view/page/GamePage.h"

#include "classes/GameData.h"
#include "classes/LiveGame.h"
#include "classes/SFSGame.h"
#include "utils/Updater.h"
#include "view/game/GameView.h"

namespace velto {

GamePage::GamePage() : rt::SymbolClip("mcGamePage") {}

GamePage::~GamePage() {
    BackKeyStack::remove(quit_);
    if (view_) {
        view_->dispose();
    }
}

void GamePage::enter(const PageData& data) {
    // The previous game ended itself before it sent us home; only its object is left.
    removeView();
    game_.reset();
    game_ = std::make_unique<LiveGame>(GameData::fromValue(data.value), SFSGame::connection());
    view_ = GameView::create(game_.get());
    addChild(view_);
    quit_ = BackKeyStack::add(
        [this](const rt::Value&) {
            if (game_ && !game_->isDisposed()) {
                game_->closeGame();
            }
        },
        true, "quitGame", this);
}

bool GamePage::exit(const std::string&) {
    BackKeyStack::remove(quit_);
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
