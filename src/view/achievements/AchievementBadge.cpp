/*
 * Draws one optional achievement on a symbol clip. The setters store their value and then run
 * build(), which works out the frame, tooltip, filter, lock and title again from the stored
 * fields. With no achievement the clip is hidden and its tooltip removed, and the rest of build()
 * is skipped.
 */
#include "view/achievements/AchievementBadge.h"

#include "platform/display/Filters.h"
#include "platform/text/TextField.h"
#include "utils/Tools.h"
#include "view/Tooltip.h"

namespace velto {

std::shared_ptr<AchievementBadge> AchievementBadge::create(std::optional<Achievement> achievement,
                                                           bool displayTooltip,
                                                           bool displayCategory, bool locked) {
    // The constructor is private, so make_shared cannot reach it. build() calls
    // shared_from_this(), which needs an owning shared_ptr, so built_ is set and the first build
    // runs only once the pointer exists.
    auto badge = std::shared_ptr<AchievementBadge>(
        new AchievementBadge(std::move(achievement), displayTooltip, displayCategory, locked));
    badge->built_ = true;
    badge->build();
    return badge;
}

AchievementBadge::AchievementBadge(std::optional<Achievement> achievement, bool displayTooltip,
                                   bool displayCategory, bool locked)
    : rt::SymbolClip("mcAchievementBadge"),
      achievement_(std::move(achievement)),
      displayTooltip_(displayTooltip),
      displayCategory_(displayCategory),
      locked_(locked) {
    setMouseChildren(false);
}

AchievementBadge::~AchievementBadge() = default;

void AchievementBadge::setAchievement(std::optional<Achievement> a) {
    achievement_ = std::move(a);
    build();
}
void AchievementBadge::setDisplayTooltip(bool on) {
    displayTooltip_ = on;
    build();
}
void AchievementBadge::setDisplayCategory(bool on) {
    displayCategory_ = on;
    build();
}
void AchievementBadge::setLocked(bool on) {
    locked_ = on;
    build();
}

void AchievementBadge::build() {
    if (!built_) {
        return;
    }
    auto self = std::static_pointer_cast<rt::MovieClip>(shared_from_this());
    if (!achievement_) {
        setVisible(false);
        Tooltip::removeTooltip(self);
        return;
    }
    const Achievement& a = *achievement_;
    setVisible(true);
    // An achievement "win" at unlocked level 2 looks for the frame label "win:2". With
    // displayCategory_ on, that label is not tried and the category frame comes first.
    std::string level = a.id + ":" + std::to_string(a.unlockedLevel);
    if (!displayCategory_ && Tools::hasLabel(self, level)) {
        gotoAndStop(level);
    } else if (Tools::hasLabel(self, a.category)) {
        gotoAndStop(a.category);
    } else {
        gotoAndStop(1);
    }
    if (displayTooltip_) {
        Tooltip::addTooltip(self, a.toolTipText());
    }
    auto lock = findChild<rt::DisplayObject>("lock");
    // Both conditions are needed: an achievement already unlocked keeps the plain shadow even when
    // locked_ is set.
    if (locked_ && !a.isUnlocked()) {
        rt::GlowFilter glow;
        glow.color = 0x000000;
        glow.alpha = 1;
        glow.blurX = glow.blurY = 15;
        glow.strength = 1;
        glow.quality = 1;
        glow.inner = true;
        setFilters({glow});
        lock->setVisible(true);
    } else {
        rt::DropShadowFilter shadow;
        shadow.distance = 0;
        shadow.angle = 45;
        shadow.alpha = 1;
        shadow.blurX = shadow.blurY = 7;
        shadow.strength = 1.5;
        setFilters({shadow});
        lock->setVisible(false);
    }
    // The field is looked up after the frame is chosen, and a frame without a "tf" text field just
    // shows no title.
    if (auto tf = std::dynamic_pointer_cast<rt::TextField>(getChildByName("tf"))) {
        Tools::setHtmlText(tf, a.titleId, false, true);
    }
}

}  // namespace velto
