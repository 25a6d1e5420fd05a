#pragma once

#include <functional>
#include <string>

#include "platform/core/Lifetime.h"

namespace velto {

// The live game's own messages for the game screen's banner and their timing: the waiting
// room's rotation of texts, and the notices that follow a state after a delay (the duel's
// outcome, the equality of a lost round, the qualified players).
class LiveGameBanner {
  public:
    // Shows one message: its text, type ("NORMAL", "BOTTOM", "QUALIF") and duration in ms.
    using Show =
        std::function<void(const std::string& text, const std::string& type, double duration)>;

    explicit LiveGameBanner(Show show);
    LiveGameBanner(const LiveGameBanner&) = delete;
    LiveGameBanner& operator=(const LiveGameBanner&) = delete;

    // Shows the text at once.
    void show(const std::string& text, const std::string& type, double duration);
    // Shows the text of `textId`, looked up when it fires, `delayMs` from now.
    void schedule(double delayMs, const std::string& textId, const std::string& type,
                  double duration);
    // Shows the text `text()` gives when it fires, `delayMs` from now.
    void schedule(double delayMs, std::function<std::string()> text, const std::string& type,
                  double duration);
    // The waiting room: 1000 ms from now and then every 10000 ms while `stillWaiting()`, the
    // friends' text (9000 ms) for the private game's master, else the waiting text and a tip
    // in turn (7000 ms each), the waiting text first.
    void startWaitingRoom(std::function<bool()> stillWaiting, std::function<bool()> isMaster);
    // Drops every message not shown yet.
    void cancel();

    static constexpr double WAITING_FIRST_MS = 1000;
    static constexpr double WAITING_EVERY_MS = 10000;

  private:
    void waitingRoomMessage();

    Show show_;
    std::function<bool()> stillWaiting_;
    std::function<bool()> isMaster_;
    bool nextWaitingIsTip_ = false;
    rt::Lifetime time_;
};

}  // namespace velto
