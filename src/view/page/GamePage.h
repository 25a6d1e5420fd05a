#pragma once

#include <memory>

#include "classes/IPage.h"
#include "platform/symbols/SymbolClip.h"
#include "utils/BackKeyStack.h"

namespace velto {

class GameView;
class LiveGame;

// The page that hosts one live game: each arrival makes a new game from the request; the game
// goes back home by itself when it closes.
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

  private:
    void removeView();

    std::unique_ptr<LiveGame> game_;
    std::shared_ptr<GameView> view_;
    BackHandle quit_;
};

}  // namespace velto
