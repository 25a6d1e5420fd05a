#pragma once

#include <memory>

#include "platform/core/Lifetime.h"
#include "platform/symbols/SymbolClip.h"

namespace velto {

// The full-screen level-up animation: ten seconds of timeline with the old and the new level
// and the new level's name; a click or its own fade ends it.
class AnimLevelUp : public rt::SymbolClip {
  public:
    static constexpr double DURATION = 10;
    static constexpr double FADE_DELAY = 9;

    // Stopped on its first frame, centred on its parent's origin, until start.
    static std::shared_ptr<AnimLevelUp> create(int level);
    ~AnimLevelUp() override;

    void start();
    void setTexts();
    void dispose();

    int nextLevel() const { return nextLevel_; }
    bool isDisposed() const { return disposed_; }

  private:
    explicit AnimLevelUp(int level);
    void build();

    int nextLevel_;
    rt::ScopedConnection click_;
    bool disposed_ = false;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
