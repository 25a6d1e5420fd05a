#pragma once

#include <memory>
#include <string>
#include <vector>

#include "classes/Pupitre.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// The on-screen desk of one `Pupitre`: the seated player's pseudo, level and flag, the score
// or the buzz time, the buzzer lamp and the answer's result, at the place of its slot.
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

    static std::shared_ptr<PupitreView> create(PupitrePtr pupitre);
    ~PupitreView() override;

    const PupitrePtr& pupitre() const { return pupitre_; }
    bool isMine() const { return pupitre_ && pupitre_->isMine(); }
    double deskScale() const { return scale_; }
    void lightOn();
    void lightOff();
    void updateScore();
    // Shows a line in the desk's bubble; `duration` 0 keeps it open until the next change.
    void say(const std::string& message, const std::string& type = "NORMAL",
             double duration = 5000);
    void hideBubble();
    void dispose();

    const std::shared_ptr<rt::TextField>& txtBubble() const { return txtBubble_; }

  private:
    explicit PupitreView(PupitrePtr pupitre);
    void onPlayerAssigned();
    void onStateChanged();
    void place(bool animated);
    void comeIn();
    void activate();
    void disable();
    void showBuzzTime();
    void hideAway(bool down);
    void onMasterStatus(std::int32_t userId, std::int32_t level);

    PupitrePtr pupitre_;
    double scale_ = 1;
    std::shared_ptr<rt::MovieClip> bg_, buzzer_, timeClip_, clipFlag_, flag_, clipBuddy_;
    std::shared_ptr<rt::DisplayObject> light_, mobile_, clipMaster_;
    std::shared_ptr<rt::DisplayObjectContainer> clipLevel_, playerContainer_;
    std::shared_ptr<rt::DisplayObject> bubble_;
    std::uint32_t closeBubbleTOID_ = 0;
    std::shared_ptr<rt::TextField> txtBubble_, txtScore_, txtPseudo_, txtLevel_, txtChrono_;
    std::vector<rt::ScopedConnection> listeners_;
    bool disposed_ = false;
};

}  // namespace velto
