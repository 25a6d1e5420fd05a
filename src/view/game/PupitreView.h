#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classes/PointsEvent.h"
#include "classes/Pupitre.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

class FightBar;
class PlayerView;

// The on-screen desk of one `Pupitre`: the seated player's avatar, pseudo, level and flag, the
// score or the buzz time, the buzzer lamp, the speech bubble with its emotions, the points
// clips and, in the duel, the hits the energy bars report.
class PupitreView : public rt::SymbolClip {
  public:
    struct Position {
        double x, y, scale, rotation, z;
    };
    static const std::vector<Position> POSITIONS_ROUND1, POSITIONS_ROUND2, POSITIONS_ROUND3;
    static const std::vector<Position> MOBILE_POSITIONS_ROUND1, MOBILE_POSITIONS_ROUND2,
        MOBILE_POSITIONS_ROUND3;
    // The table of the live game's round for this device (round 1's outside rounds 1 to 3).
    static const std::vector<Position>& POSITIONS();
    static constexpr double EMOTION_MS = 1500;
    static constexpr double KO_MS = 8000;

    static std::shared_ptr<PupitreView> create(PupitrePtr pupitre);
    ~PupitreView() override;

    const PupitrePtr& pupitre() const { return pupitre_; }
    bool isMine() const { return pupitre_ && pupitre_->isMine(); }
    double deskScale() const { return scale_; }
    void lightOn();
    void lightOff();

    // Opens the bubble with a text, replaces the shown one, or closes it (no text); `duration`
    // in ms, 0 or less keeps it open until the next call.
    void say(const std::optional<std::string>& msg = std::nullopt,
             const std::string& type = "NORMAL", double duration = 5000);
    void showBubble();
    void hideBubble();
    // "angry", "happy", "cry", "ko", "clap" or "shame".
    void setEmotion(const std::string& emotion);

    // The desk's current score, or in the duel the hit of `hitLabel`.
    void updateScore(bool bSound = false, const std::string& hit = "PUNCH");
    void showPoints(double nbPoints, const std::optional<std::string>& label = std::nullopt);
    void initFight(const std::shared_ptr<FightBar>& fightBar, int side);
    rt::Signal<PupitreView*> playerKO;

    void dispose();

    const std::shared_ptr<PlayerView>& playerView() const { return playerView_; }
    const std::shared_ptr<rt::MovieClip>& bubble() const { return bubble_; }
    const std::shared_ptr<rt::TextField>& txtBubble() const { return txtLabel_; }
    const std::shared_ptr<FightBar>& fightBar() const { return fightBar_; }
    double oldScore() const { return oldScore_; }

  private:
    explicit PupitreView(PupitrePtr pupitre);
    void onPlayerAssigned();
    void onStateChanged();
    void onPointsAdded(const std::optional<PointsEvent>& event);
    void onClick(const rt::Event& event);
    void place(bool animated);
    void comeIn();
    void activate();
    void disable();
    void showBuzzTime();
    void hideAway(bool down);
    void onMasterStatus(std::int32_t userId, std::int32_t level);
    void setBubble(const std::shared_ptr<rt::MovieClip>& bubble);
    // The text to show once its tags have played their emotion.
    std::string findTags(const std::string& text, const std::string& type, bool reported);
    void avatarWaitIn(double ms);
    void countScore(double score);
    void punch();
    void electrocution();
    void refreshBuddyButton();
    std::shared_ptr<PupitreView> self();

    PupitrePtr pupitre_;
    double scale_ = 1;
    std::shared_ptr<PlayerView> playerView_;
    std::shared_ptr<rt::MovieClip> bg_, buzzer_, timeClip_, clipFlag_, flag_, clipBuddy_,
        btnAddBuddy_;
    std::shared_ptr<rt::DisplayObject> light_, mobile_, clipMaster_;
    std::shared_ptr<rt::DisplayObjectContainer> clipLevel_, playerContainer_;
    std::shared_ptr<rt::TextField> txtScore_, txtPseudo_, txtLevel_, txtChrono_;

    std::shared_ptr<rt::MovieClip> bubble_, bubbleDefault_, bubbleLeft_, bubbleRight_, icon_;
    std::shared_ptr<rt::TextField> txtLabel_;
    std::map<std::string, std::shared_ptr<rt::DisplayObject>> emotionClips_;
    std::uint32_t closeBubbleTOID_ = 0;
    std::uint32_t avatarWaitTOID_ = 0;

    std::shared_ptr<rt::MovieClip> pointsAnim_, animPunch_, animElectro_, lightyear_;
    std::shared_ptr<rt::DisplayObject> punch_, hit_;
    std::shared_ptr<rt::TextField> txtCombo_;
    double oldScore_ = 0;
    std::vector<std::uint32_t> countTOIDs_;
    std::shared_ptr<FightBar> fightBar_;

    std::vector<rt::ScopedConnection> listeners_;
    rt::Connection click_;
    bool disposed_ = false;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
