#pragma once

#include <memory>

#include "classes/Pupitre.h"
#include "platform/core/Lifetime.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

class PupitreView;

// The duel's two energy bars in the lower corners: the first finalist's on the left, the
// second's on the right. The energy shown is the finalist's score.
class FightBar : public rt::SymbolClip {
  public:
    static constexpr double MAX_ENERGY = 100;

    static std::shared_ptr<FightBar> create();
    ~FightBar() override;

    // Either desk view may be missing; each present one is given the bars and its side.
    void assignPupitres(const std::shared_ptr<PupitreView>& first,
                        const std::shared_ptr<PupitreView>& second);
    void show();
    void hide();
    // The energy lost by that finalist since the last update (negative when it came back);
    // 0 for any other desk.
    double update(const Pupitre& pupitre);
    void dispose();

    const std::shared_ptr<rt::MovieClip>& bar(int side) const { return side == 1 ? bar1_ : bar2_; }

  private:
    FightBar();
    struct Side {
        std::weak_ptr<Pupitre> desk;
        std::shared_ptr<rt::DisplayObject> mask;
        std::shared_ptr<rt::TextField> txtScore;
    };
    void animate(Side& side, double energy, double delaySeconds);

    std::shared_ptr<rt::MovieClip> bar1_, bar2_;
    Side sides_[2];
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
