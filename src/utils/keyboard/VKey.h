#pragma once

#include <memory>
#include <string>

#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"

namespace velto {

// One key of the on-screen keyboard, drawn centred on its origin. It acts on the press.
class VKey : public rt::SymbolClip {
  public:
    static constexpr double UNIT = 47;

    static std::shared_ptr<VKey> create(const std::string& keyText);
    ~VKey() override;

    // One character, or a special key's name ("#CAP", "#BACK", "#123", "#ABC", "#ENTER",
    // "#SPACE").
    const std::string& keyText() const { return char_; }
    const std::string& downLabel() const { return downLabel_; }
    // Width in board units.
    double w() const { return w_; }
    static bool isSpecial(const std::string& keyText);
    // 1 for characters, 1.5, 2 or 4 for special keys.
    static double factorOf(const std::string& keyText);
    void dispose();

  private:
    explicit VKey(std::string keyText);
    void install();
    void onPress();
    void onRelease();

    std::string char_;
    std::string downLabel_;
    double w_ = UNIT;
    std::shared_ptr<rt::MovieClip> bg_;
    std::shared_ptr<rt::MovieClip> icon_;
    std::vector<rt::Connection> handlers_;
};

}  // namespace velto
