/*
 * Shows two desks' scores as shrinking masks with a number beside them. assignPupitres() ties each
 * side to a desk and stores a full energy on that desk; update() compares the score with the
 * stored energy, saves the new one and has animate() move the mask. The energy lives on the desk
 * and not in the bar, so dispose() has to clear it there.
 */
#include "view/game/FightBar.h"

#include <cmath>

#include "platform/display/TweenProps.h"
#include "platform/sound/SoundManager.h"
#include "platform/tween/Tweener.h"
#include "utils/AppInfo.h"
#include "utils/Dock.h"
#include "utils/DynProps.h"
#include "utils/Updater.h"
#include "view/game/PupitreView.h"

namespace velto {

namespace {
constexpr const char* ENERGY = "energy";
}

std::shared_ptr<FightBar> FightBar::create() {
    return std::shared_ptr<FightBar>(new FightBar());
}

FightBar::FightBar() : SymbolClip("mcFightBar") {
    bar1_ = bind<rt::MovieClip>("bar1");
    bar2_ = bind<rt::MovieClip>("bar2");
    double scale = AppInfo::appHeight() >= 600 ? 0.75 : 0.6;
    int i = 0;
    // The order pairs bar1_ with sides_[0] and bar2_ with sides_[1], which assignPupitres() relies
    // on.
    for (const auto& bar : {bar1_, bar2_}) {
        bar->setScale(scale);
        sides_[i].mask = bar->findChild<rt::DisplayObject>("the_mask");
        sides_[i].txtScore = bar->findChild<rt::TextField>("txtScore");
        ++i;
    }
}

FightBar::~FightBar() {
    dispose();
}

void FightBar::assignPupitres(const std::shared_ptr<PupitreView>& first,
                              const std::shared_ptr<PupitreView>& second) {
    auto self = std::static_pointer_cast<FightBar>(shared_from_this());
    const std::shared_ptr<PupitreView>* views[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        if (*views[i]) {
            const PupitrePtr& desk = (*views[i])->pupitre();
            sides_[i].desk = desk;
            DynProps::set(desk, ENERGY, rt::Value(MAX_ENERGY));
            (*views[i])->initFight(self, i + 1);
        }
    }
    for (Side& side : sides_) {
        side.mask->setScaleY(1);
        side.txtScore->setText("100");
    }
}

void FightBar::show() {
    // A fade left running by hide() would end by making the bars invisible again.
    rt::Tweener::killTweensOf(static_cast<const rt::Tweenable*>(this));
    setVisible(true);
    setAlpha(1);
    Dock::attach(bar1_.get(), Dock::BOTTOM_LEFT, 15, 70);
    Dock::attach(bar2_.get(), Dock::BOTTOM_RIGHT, 15, 70);
}

void FightBar::hide() {
    rt::Tweener::to(time_, std::static_pointer_cast<FightBar>(shared_from_this()), 0.5,
                    rt::prop::ALPHA, 0)
        .onComplete([this] { setVisible(false); });
}

double FightBar::update(const Pupitre& pupitre) {
    for (Side& side : sides_) {
        PupitrePtr desk = side.desk.lock();
        // A side without a desk locks to null, which equals no desk's address, so it is passed
        // over.
        if (desk.get() != &pupitre) {
            continue;
        }
        double old = DynProps::get(desk, ENERGY).toNumber();
        // Scores below zero count as 0, so the mask never gets a negative scale.
        double energy = pupitre.score > 0 ? pupitre.score : 0;
        if (energy == old) {
            return 0;
        }
        DynProps::set(desk, ENERGY, rt::Value(energy));
        // A change of more than 5 waits a full second before it shows: going from 100 to 80
        // returns 20 at once, and the mask starts towards 0.8 one second later.
        animate(side, energy, std::abs(old - energy) > 5 ? 1 : 0.5);
        return old - energy;
    }
    return 0;
}

void FightBar::animate(Side& side, double energy, double delaySeconds) {
    Updater::timer().addEventFromNow(
        delaySeconds * 1000, [] { rt::SoundManager::shared().play("score_down"); }, time_);
    // The tween's callback outlives this call, so it takes its own shared pointers.
    auto mask = side.mask;
    auto txt = side.txtScore;
    rt::Tweener::to(time_, mask, 0.6, rt::prop::SCALE_Y, energy / MAX_ENERGY)
        .delay(delaySeconds)
        .onUpdate([mask, txt] {
            // Rounding up keeps 0 for an empty bar: a scale of 0.004 reads 1. The small term
            // absorbs floating point noise, as 0.07 * 100 comes out just above 7 and would read 8.
            txt->setText(std::to_string(static_cast<long>(std::ceil(mask->scaleY() * 100 - 1e-9))));
        });
}

// May run twice, by hand and from the destructor: the second pass finds the desks already
// released.
void FightBar::dispose() {
    time_.end();
    for (Side& side : sides_) {
        if (PupitrePtr desk = side.desk.lock()) {
            DynProps::clear(desk, ENERGY);
        }
        side.desk.reset();
    }
}

}  // namespace velto
