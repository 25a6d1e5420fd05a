#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/core/Lifetime.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// The game's message banner: one message at a time, styled by its type, in the upper or the
// lower place of the screen, with a flip in and a timed hide. An error message holds the
// banner until it is hidden; what arrives meanwhile waits its turn.
class GameMessager : public rt::SymbolClip {
  public:
    static std::shared_ptr<GameMessager> create();
    ~GameMessager() override;

    // The two places of the screen the banner moves between (held weakly).
    void setPlaces(const std::shared_ptr<rt::DisplayObjectContainer>& top,
                   const std::shared_ptr<rt::DisplayObjectContainer>& bottom);

    void setMessage(const std::string& message, double duration = 0,
                    const std::string& type = "NORMAL");
    void show(const std::string& message, bool animated = true, const std::string& type = "NORMAL");
    void hide(bool animated = true);
    void dispose();

    const std::shared_ptr<rt::TextField>& txtMessages() const { return txtMessages_; }

  private:
    struct Deferred {
        std::string message;
        double duration;
        std::string type;
    };

    GameMessager();
    bool holdsError() const;
    void retryDeferred();
    void showNow(const std::string& message, double duration, const std::string& type);

    std::shared_ptr<rt::TextField> txtMessages_;
    std::weak_ptr<rt::DisplayObjectContainer> top_, bottom_;
    std::uint32_t hideEvent_ = 0;
    std::uint32_t retryEvent_ = 0;
    std::deque<Deferred> deferred_;
    bool disposed_ = false;
    // What the view runs in time: its dispose ends it.
    rt::Lifetime time_;
};

}  // namespace velto
