#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "classes/IPage.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "utils/BackKeyStack.h"

namespace velto {

class GameView;
class LiveGame;

// The page that hosts one live game: each arrival makes a new game from the request; the game
// goes back home by itself when it closes. The back key leaves at once while leaving is free,
// and asks first in a charged game that has not allowed it.
class GamePage : public rt::SymbolClip, public IPage {
  public:
    static constexpr const char* NAME = "game";
    GamePage();
    ~GamePage() override;

    void init(const PageData&) override {}
    void enter(const PageData& data) override;
    bool exit(const std::string& nextPage) override;
    std::string pageName() const override { return NAME; }
    rt::DisplayObjectPtr display() override { return shared_from_this(); }

    LiveGame* liveGame() const { return game_.get(); }
    const std::shared_ptr<GameView>& gameView() const { return view_; }

    // The back action: leaves, or queues the quit confirmation.
    void quitGame();

  private:
    void removeView();
    void armBackKey(const std::string& id);
    void onOkToLeave(bool ok);

    std::unique_ptr<LiveGame> game_;
    std::shared_ptr<GameView> view_;
    BackHandle quit_;
    std::vector<rt::ScopedConnection> listeners_;
    // Changes with every game: a confirmation answered after its game is gone does nothing.
    std::uint64_t entry_ = 0;
};

}  // namespace velto
