#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classes/GameRewards.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"

namespace rt {
class TextField;
}

namespace velto {

// The results at the end of a game: won or the round it was lost in, four gauges filling from
// before to after the game, tokens flying to a counter, the level-up animation when levels were
// gained, and one button that plays again. The game screen builds it on "win" or "lose" with
// `create(game.round(), game.rewards())`, connects `onReplay` to the game's close and adds it to
// its `container_panel`; the game's track previews go into `containerPreviews`.
class EndGamePanel : public rt::SymbolClip {
  public:
    static constexpr double TOKEN_FLIGHT = 0.7;
    static constexpr double QUOTE_DELAY = 6500;

    static std::shared_ptr<EndGamePanel> create(int round, const GameRewards& rewards);
    ~EndGamePanel() override;

    void hide(bool animated = false);
    void dispose();

    // (reason, retry): ("END", true) once, when the player asks to play again.
    rt::Signal<const std::string&, bool> onReplay;
    int nbTokensTotal() const { return nbTokensTotal_; }
    const std::shared_ptr<rt::DisplayObjectContainer>& containerPreviews() const {
        return containerPreviews_;
    }
    // The frame of a gauge of `frames` frames for value v of the stat, kept within 1..frames.
    static int gaugeFrame(const ResultStat& stat, double v, int frames);
    // "new/step" or "new/next", with " (+delta)" when it moved.
    static std::string counterText(const ResultStat& stat);

  protected:
    void onStageChanged(rt::Stage* stage) override;

  private:
    EndGamePanel();
    void build(int round, const GameRewards& rewards);
    void showStats(const ResultStat& stat, const std::shared_ptr<rt::MovieClip>& clip,
                   const std::string& type, double delay);
    void animateStat(const std::shared_ptr<rt::MovieClip>& clip, const ResultStat& stat,
                     const std::string& type);
    void addTokenAnim(const std::shared_ptr<rt::MovieClip>& clip, int nb, double delay);
    void onBtnReplayClicked();
    void showQuote();

    std::shared_ptr<rt::MovieClip> btnReplay_;
    std::shared_ptr<rt::MovieClip> clipBuzzer_;
    std::shared_ptr<rt::DisplayObject> clipQuote_;
    std::shared_ptr<rt::DisplayObjectContainer> containerPreviews_;
    rt::ScopedConnection replayClick_;
    int nbTokensTotal_ = 0;
    bool replayed_ = false;
    bool docked_ = false;
    bool disposed_ = false;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
