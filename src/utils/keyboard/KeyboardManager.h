#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Signal.h"
#include "platform/core/Value.h"
#include "platform/device/SoftKeyboard.h"
#include "platform/display/KeyboardEvent.h"
#include "platform/display/Stage.h"
#include "platform/text/TextField.h"
#include "utils/keyboard/SmartTextField.h"

namespace velto {

// Decides which keyboard modes the device allows and binds every input field to one of them:
// "hard" (the field takes keys itself), "soft" (the system's on-screen keyboard), "virtual"
// (the client's own on-screen keyboard).
class KeyboardManager {
  public:
    static constexpr const char* MODE_HARD = "hard";
    static constexpr const char* MODE_SOFT = "soft";
    static constexpr const char* MODE_VIRTUAL = "virtual";
    static constexpr std::uint32_t KEY_BACK = 16777238;
    static constexpr std::uint32_t KEY_MENU = 16777234;

    // Once; every other operation does nothing before it.
    static void init(const std::shared_ptr<rt::Stage>& stage);
    static bool isReady();
    static std::shared_ptr<SmartTextField> setup(const std::shared_ptr<rt::TextField>& tf,
                                                 const rt::Value& options = {});
    static bool start(const std::shared_ptr<rt::TextField>& tf);
    // Without field, the first binding.
    static void stop(const std::shared_ptr<rt::TextField>& tf = nullptr,
                     const std::string& reason = "request");
    static void remove(const std::shared_ptr<rt::TextField>& tf);
    // How far the keyboard of the default mode covers the field's bottom, in stage pixels.
    static double test(const std::shared_ptr<rt::TextField>& tf);
    // Sets the mode, or cycles soft, virtual, virtual in the other layout, soft.
    static void switchMode(std::optional<std::string> mode = std::nullopt);
    static std::string layout();
    static void setLayout(const std::string& layout);
    static std::string defaultLayout();
    static bool performedBackspace();
    static void setPerformedBackspace(bool v);

    static const std::string& defaultMode();
    static bool modeSoftOK();
    static bool modeVirtualOK();
    static bool softIsOpened();
    static void setSoftIsOpened(bool v);
    static const std::optional<rt::SoftKeyboard::Area>& softKeyboardBounds();
    static std::shared_ptr<rt::Stage> stage();
    static const std::vector<std::shared_ptr<SmartTextField>>& tfList();
    // The shell sends every key-down event here (soft mode reads them).
    static rt::Signal<rt::KeyboardEvent&>& onKeyDown();

    // Tests: back to the state before init.
    static void reset();
};

}  // namespace velto
