#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/LiveGame.h"
#include "classes/Player.h"
#include "classes/Pupitre.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/sound/SoundInstance.h"
#include "platform/symbols/SymbolClip.h"
#include "view/game/ChronoView.h"
#include "view/game/EndGamePanel.h"
#include "view/game/FightBar.h"
#include "view/game/GameLook.h"
#include "view/game/GameMessager.h"
#include "view/game/Jingle.h"
#include "view/game/MasterBoard.h"
#include "view/game/PupitreView.h"
#include "view/game/QuestionBox.h"
#include "view/game/SmallChatbox.h"
#include "view/game/StreamPlayerView.h"
#include "view/game/TrackPreviewScroller.h"

namespace velto {

// The screen of one live game: its desks, question box, countdown and message banner in the
// layers of its clip, following the live game's signals until the game closes.
class GameView : public rt::SymbolClip {
  public:
    static constexpr double KO_SECONDS = 4;
    static constexpr double KO_SOUND_DELAY = 300;
    static constexpr double KO_ACHIEVEMENTS_DELAY = 2500;
    static constexpr double ARTIST_PICTURE_DELAY = 9000;
    static constexpr double PICTURE_SIZE = 160;
    static constexpr double TEXT_INPUT_LIFT = 50;

    static std::shared_ptr<GameView> create(LiveGame* game);
    ~GameView() override;

    void setAmbiance(const std::string& ambiance = "NORMALE", double transition = 1000,
                     bool force = false);
    void addPupitre(const PupitrePtr& pupitre);
    std::shared_ptr<PupitreView> myPupitreView() const;
    std::shared_ptr<PupitreView> getPupitreView(std::int32_t userId) const;
    void dispose();
    // Shows the current question's "artist" or "album" picture for `duration` s, once loaded.
    void showTrackPicture(const std::string& type, double duration = 5);
    // The duel's set-up, two seconds into round 3.
    void initFight();

    LiveGame* game() const { return game_; }
    bool isDisposed() const { return disposed_; }
    const std::vector<std::shared_ptr<PupitreView>>& pupitres() const { return pupitres_; }
    const std::shared_ptr<QuestionBox>& questionBox() const { return questionBox_; }
    const std::shared_ptr<ChronoView>& chronoView() const { return chronoView_; }
    const std::shared_ptr<GameMessager>& messager() const { return messager_; }
    const std::shared_ptr<SmallChatbox>& chatBox() const { return chatBox_; }
    const std::shared_ptr<MasterBoard>& masterBoard() const { return masterBoard_; }
    // The frame shown on top: the lighting the screen is in or fading to.
    std::string ambiance() const;
    const GameLook& look() const { return look_; }
    const std::shared_ptr<rt::MovieClip>& bg1() const { return bg1_; }
    const std::shared_ptr<rt::MovieClip>& bg2() const { return bg2_; }
    // The masters overlay above the visualiser, or null.
    const std::shared_ptr<rt::MovieClip>& bgOver() const { return bgOver_; }
    // The track-picture clip, once a picture has been shown.
    const std::shared_ptr<rt::MovieClip>& trackPicture() const { return trackPic_; }
    // The visualiser host of the game's look, in the background layer.
    const std::shared_ptr<StreamPlayerView>& visualiser() const { return visualiser_; }
    const std::shared_ptr<Jingle>& jingleView() const { return jingleView_; }
    // The duel's energy bars, from the duel's set-up on.
    const std::shared_ptr<FightBar>& fightBar() const { return fightBar_; }
    // The results and the previews of the game's tracks, once the game is over for the player.
    const std::shared_ptr<EndGamePanel>& endGamePanel() const { return endGamePanel_; }
    const std::shared_ptr<TrackPreviewScroller>& trackScroller() const { return trackScroller_; }

  protected:
    void onStageChanged(rt::Stage* stage) override;

  private:
    explicit GameView(LiveGame* game);
    void onStateChanged(LiveGame::State state);
    void onMessageReceived(const std::string& message, const PlayerPtr& player,
                           std::optional<double> duration, const std::string& type);
    void onQuestionInit();
    void buildBackground();
    void buildDebugTools();
    void takeTheWayOut();
    void onOkToLeave(bool ok);
    void onChronoEvent(const std::string& event);
    void onCountdown();
    void onTextInput(bool open);
    void cancelTrackPictures();
    void onTrackPictureLoaded(const std::string& type, double duration,
                              const std::shared_ptr<rt::Sprite>& picture);
    void forcePhase(int phase);
    // A round begins: the disqualified desks are let go and the round's jingle plays.
    void initRound();
    // The game is over for the local player.
    void onGameEnded();
    // A finalist is knocked out: the knock-out plays and the local player's counters move.
    void playKO(PupitreView* view);
    void checkAchievementsAfterKO();
    // The chat box and the private-game board: made with the screen, opened and closed by
    // the game's phases, disposed with it.
    void buildSocialViews();
    void onSocialState(LiveGame::State state);
    void disposeSocialViews();

    LiveGame* game_;
    std::vector<std::shared_ptr<PupitreView>> pupitres_;
    std::shared_ptr<QuestionBox> questionBox_;
    std::shared_ptr<ChronoView> chronoView_;
    std::shared_ptr<GameMessager> messager_;
    std::shared_ptr<SmallChatbox> chatBox_;
    std::shared_ptr<MasterBoard> masterBoard_;
    GameLook look_;
    std::shared_ptr<rt::MovieClip> bg1_;
    std::shared_ptr<rt::MovieClip> bg2_;
    std::shared_ptr<rt::MovieClip> bgOver_;
    std::shared_ptr<rt::MovieClip> trackPic_;
    std::shared_ptr<rt::DisplayObjectContainer> containerPics_;
    // The picture being loaded; a load finished under an older token is dropped. The
    // token's address tags the pending picture calls apart from the other timers.
    std::shared_ptr<rt::Sprite> pendingPicture_;
    std::uint64_t pictureToken_ = 0;
    rt::SoundInstance waitingMusic_;
    std::shared_ptr<rt::DisplayObjectContainer> containerPupitres_;
    std::shared_ptr<StreamPlayerView> visualiser_;
    std::shared_ptr<rt::DisplayObjectContainer> containerJingles_;
    std::shared_ptr<Jingle> jingleView_;
    std::shared_ptr<FightBar> fightBar_;
    std::shared_ptr<EndGamePanel> endGamePanel_;
    std::shared_ptr<TrackPreviewScroller> trackScroller_;
    // The header's quit button, from the way out until the screen closes.
    rt::ScopedConnection quitClick_;
    bool desksMade_ = false;
    bool disposed_ = false;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
