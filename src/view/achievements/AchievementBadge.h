#pragma once

#include <memory>
#include <optional>

#include "classes/achievements/Achievement.h"
#include "platform/symbols/SymbolClip.h"

namespace velto {

// The badge clip of one achievement: the frame of its id and level, else of its category,
// else frame 1; a lock with a dark inner glow while it is locked and not reached.
class AchievementBadge : public rt::SymbolClip {
  public:
    static std::shared_ptr<AchievementBadge> create(std::optional<Achievement> achievement = {},
                                                    bool displayTooltip = false,
                                                    bool displayCategory = false,
                                                    bool locked = false);
    ~AchievementBadge() override;

    const std::optional<Achievement>& achievement() const { return achievement_; }
    void setAchievement(std::optional<Achievement> a);
    bool displayTooltip() const { return displayTooltip_; }
    void setDisplayTooltip(bool on);
    bool displayCategory() const { return displayCategory_; }
    void setDisplayCategory(bool on);
    bool locked() const { return locked_; }
    void setLocked(bool on);

  private:
    AchievementBadge(std::optional<Achievement> achievement, bool displayTooltip,
                     bool displayCategory, bool locked);
    void build();

    std::optional<Achievement> achievement_;
    bool displayTooltip_ = false;
    bool displayCategory_ = false;
    bool locked_ = false;
    bool built_ = false;
};

}  // namespace velto
