#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Lifetime.h"
#include "platform/core/Signal.h"
#include "platform/display/MovieClip.h"
#include "platform/symbols/SymbolClip.h"
#include "platform/text/TextField.h"

namespace velto {

// What the header widgets share: the clip of their editor symbol, their own visibility flag
// that asks the header to be laid out again, the text work that waits for the texts and the
// blinking `_new` marker.
class HUDWidget : public rt::SymbolClip {
  public:
    ~HUDWidget() override;

    // Sets the flag and, when it changed, has the header laid out again.
    void setShown(bool shown);
    bool isBlinking() const { return blinking_; }
    virtual void dispose();

  protected:
    explicit HUDWidget(std::string symbol);

    // Runs `fn` once the texts are loaded (at once when they are).
    void whenTexts(std::function<void()> fn);
    // Made a button: frames "OUT", "OVER", "DOWN", the click running `onClick`.
    void makeButton(std::function<void()> onClick);
    // Mobile devices show the widget 1.2 times larger.
    void scaleForMobile();
    void startBlink(const std::shared_ptr<rt::MovieClip>& marker);
    void stopBlink(const std::shared_ptr<rt::MovieClip>& marker);
    static void relayoutHeader();

    rt::Connection click_;
    std::vector<rt::ScopedConnection> signals_;

    // What the widget runs in time: its dispose ends it.
    rt::Lifetime time_;

  private:
    void blinkStep(const std::shared_ptr<rt::MovieClip>& marker, double alpha);

    bool blinking_ = false;
    bool disposed_ = false;
};

}  // namespace velto
