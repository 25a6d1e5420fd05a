#pragma once

#include <memory>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

class GameChrono;

// The question countdown on screen: the whole seconds left and a sweep that runs once per
// elapsed second; shown from the countdown's start to its completion.
class ChronoView : public rt::SymbolClip {
  public:
    static std::shared_ptr<ChronoView> create(GameChrono* chrono);
    ~ChronoView() override;

    void show();
    void hide();
    void updateTime();
    void updateSecond();
    void dispose();

  private:
    explicit ChronoView(GameChrono* chrono);
    void onEvent(const std::string& event);

    GameChrono* chrono_;
    std::shared_ptr<rt::TextField> txtTimer_;
    std::shared_ptr<rt::MovieClip> clipMask_;
    rt::ScopedConnection events_;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
