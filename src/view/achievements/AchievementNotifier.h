#pragma once

#include <memory>

#include "platform/display/Sprite.h"

namespace velto {

// The banner of newly unlocked achievements, one at a time. A hidden stand-in until the
// banner's own view is built.
class AchievementNotifier : public rt::Sprite {
  public:
    static std::shared_ptr<AchievementNotifier> create();

  protected:
    AchievementNotifier();
};

}  // namespace velto
