/*
 * Shows the achievement progress and draws attention to a new achievement. Loading makes the
 * widget visible, a new achievement replaces the percentage with the blinking marker and stores
 * its category and id, and a click puts the percentage back and clears both. The callbacks hold
 * the widget weakly, so they neither keep it alive nor touch it once it is gone.
 */
#include "view/HUD/HUDAchievements.h"

#include <cmath>

#include "classes/achievements/AchievementManager.h"
#include "utils/Log.h"
#include "utils/Tools.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<HUDAchievements> HUDAchievements::create() {
    auto widget = std::shared_ptr<HUDAchievements>(new HUDAchievements());
    std::weak_ptr<HUDAchievements> weak = widget;
    widget->makeButton([weak] {
        if (auto self = weak.lock()) {
            self->onClicked();
        }
    });
    widget->whenTexts([weak] {
        if (auto self = weak.lock()) {
            Tooltip::addTooltip(self, "TOOLTIP_HUD_ACHIEVEMENTS");
        }
    });
    AchievementManager::onAchievementsLoaded([weak] {
        if (auto self = weak.lock()) {
            self->setShown(true);
            self->updatePercent();
        }
    });
    widget->signals_.emplace_back(
        AchievementManager::onNewAchievement().add([weak](const Achievement& a) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // Just the latest achievement is remembered: a second one before the click overwrites
            // the first.
            self->lastCategory_ = a.category;
            self->lastId_ = a.id;
            self->startBlink(self->new_);
            self->txtPercent_->setVisible(false);
            // The text is refreshed even while hidden, so it is up to date when the click shows it
            // again.
            self->updatePercent();
        }));
    return widget;
}

// The marker and the percentage are bound here, before create() registers the callbacks that use
// them.
HUDAchievements::HUDAchievements() : HUDWidget("mcHUDAchievements") {
    setName("hud_achievements");
    new_ = bind<rt::MovieClip>("_new");
    txtPercent_ = bind<rt::TextField>("txtPercent");
    new_->setVisible(false);
    // Shown once the achievements are loaded.
    setVisible(false);
    scaleForMobile();
}

void HUDAchievements::updatePercent() {
    // Rounding down keeps unfinished progress from reading as complete: 0.999 gives 99%, not 100%.
    int percent = static_cast<int>(std::floor(100 * AchievementManager::getProgress()));
    txtPercent_->setText(std::to_string(percent) + "%");
    Tools::autoSizeText(txtPercent_);
}

void HUDAchievements::onClicked() {
    // The achievements popup opens on the last new achievement's category, else on its first.
    Log::info("[HUDAchievements::onClicked]", lastCategory_, lastId_);
    stopBlink(new_);
    new_->setVisible(false);
    txtPercent_->setVisible(true);
    lastCategory_.clear();
    lastId_.clear();
}

}  // namespace velto
