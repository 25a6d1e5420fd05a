#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "platform/device/SoftKeyboard.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/text/TextField.h"

namespace velto {

// One input field bound to a keyboard mode. The field sends "complete" when the player ends the
// input with Enter, and "change" when the client wrote a key of the system keyboard into it.
class SmartTextField {
  public:
    explicit SmartTextField(std::shared_ptr<rt::TextField> tf);
    ~SmartTextField();
    SmartTextField(const SmartTextField&) = delete;
    SmartTextField& operator=(const SmartTextField&) = delete;

    // Options: "mode", "delay" (ms), "mustBeVisible".
    void setup(const rt::Value& options = {});
    // True once input runs in some mode, after any fall-back.
    bool start();
    void stop(const std::string& reason);
    void stop(const rt::SoftKeyboard::Closing& notice);
    bool isActive() const;
    void dispose();

    std::shared_ptr<rt::TextField> tf() const { return tf_.lock(); }
    const std::string& mode() const { return mode_; }
    const rt::Value& options() const { return options_; }
    // A key of the system keyboard (soft mode).
    void onSoftKey(rt::KeyboardEvent& e);

  private:
    void fallBack();
    void stopSoft();

    std::weak_ptr<rt::TextField> tf_;
    std::string mode_;
    rt::Value options_ = rt::Value::object();
    rt::Connection press_;
    rt::Connection hardKeys_;
    rt::Connection virtualClosed_;
    rt::Connection softClosed_;
    rt::Connection softKeys_;
    std::uint32_t delayed_ = 0;
};

}  // namespace velto
