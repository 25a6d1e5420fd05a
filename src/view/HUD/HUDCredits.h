#pragma once

#include <memory>
#include <string>

#include "platform/core/Lifetime.h"
#include "view/HUD/HUDWidget.h"

namespace velto {

// Header widget: the player's tokens and the countdown to the next free token.
class HUDCredits : public HUDWidget {
  public:
    static constexpr double COUNT_Y = 11;
    static constexpr double COUNT_Y_WITH_COUNTDOWN = 5;

    static std::shared_ptr<HUDCredits> create();

    // Shows the tokens and schedules the countdown again.
    void update();
    // The playlist selector switches the ticking off while it borrows the widget.
    void showCountdown();
    void hideCountdown();
    bool isCountingDown() const { return countdownOn_; }

    const std::shared_ptr<rt::TextField>& tf() const { return tf_; }
    const std::shared_ptr<rt::MovieClip>& countDown() const { return countDown_; }
    // The text of the countdown as HH:MM:SS, as its three fields show it.
    std::string shownCountdown() const;

  protected:
    HUDCredits();

  private:
    void tick();
    void onCountDownComplete();
    double secondsLeft() const;

    std::shared_ptr<rt::TextField> tf_, tfH_, tfM_, tfS_;
    std::shared_ptr<rt::MovieClip> countDown_;
    bool countdownOn_ = true;
    // Holds the countdown's events: ended on each new schedule and with the widget.
    rt::Lifetime countdownTime_;
};

}  // namespace velto
