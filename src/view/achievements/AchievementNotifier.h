#pragma once

#include <deque>
#include <memory>

#include "classes/achievements/Achievement.h"
#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"
#include "view/achievements/AchievementBadge.h"

namespace velto {

// The banner that slides in at the top right each time an achievement level is reached,
// shows it for a few seconds and opens the achievements on a click; later ones wait in turn.
class AchievementNotifier : public rt::SymbolClip {
  public:
    static constexpr double ENTER_S = 0.6;
    static constexpr double SHOW_S = 5.5;
    static constexpr double EXIT_S = 0.5;
    static constexpr double CLOSE_S = 0.2;
    static constexpr double SOUND_DELAY_MS = 100;
    // The badge's own projection, centred on its origin.
    static constexpr double BADGE_FIELD_OF_VIEW = 55;

    static std::shared_ptr<AchievementNotifier> create();
    ~AchievementNotifier() override;

    void add(const Achievement& achievement);
    // The achievement shown now, or none while idle.
    const std::optional<Achievement>& shown() const { return badge_->achievement(); }
    std::size_t queued() const { return queue_.size(); }
    const std::shared_ptr<AchievementBadge>& badge() const { return badge_; }
    const std::shared_ptr<rt::TextField>& txtBadgeTitle() const { return txtBadgeTitle_; }
    const std::shared_ptr<rt::MovieClip>& clipDesc() const { return clipDesc_; }
    void onClicked();

  private:
    AchievementNotifier();
    void next();
    void notify(const Achievement& achievement);
    void closeNotice();
    void end();
    void killTweens();

    std::deque<Achievement> queue_;
    std::shared_ptr<AchievementBadge> badge_;
    std::shared_ptr<rt::MovieClip> container_, clipDesc_, anim_;
    std::shared_ptr<rt::TextField> txtTitle_, txtBadgeTitle_, txtDesc_;
    rt::ScopedConnection newAchievement_;
    rt::Connection click_;
    // The tag of the scheduled sound.
    int sound_ = 0;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
