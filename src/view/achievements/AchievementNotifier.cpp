#include "view/achievements/AchievementNotifier.h"

namespace velto {

std::shared_ptr<AchievementNotifier> AchievementNotifier::create() {
    return std::shared_ptr<AchievementNotifier>(new AchievementNotifier());
}

AchievementNotifier::AchievementNotifier() {
    // Idle: nothing to show.
    setVisible(false);
    setMouseEnabled(false);
}

}  // namespace velto
