#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Sprite.h"

namespace rt {
class TextField;
}

namespace velto {

// The last way to tell the player something when the shipped data is damaged: a notice drawn
// in code, with neither editor symbols nor text tables, over the whole design screen and
// centred on its parent's origin. Its texts are finished texts, in the caller's language.
class FallbackNotice : public rt::Sprite {
  public:
    struct Button {
        std::string label;
        std::function<void()> action;
    };

    static std::shared_ptr<FallbackNotice> create(const std::string& title,
                                                  const std::string& message,
                                                  std::vector<Button> buttons);

    // Takes the notice off its parent, then runs the button's action.
    void press(std::size_t button);

    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    std::vector<std::string> buttonLabels() const;

    static constexpr double WIDTH = 800;
    static constexpr double HEIGHT = 480;

  private:
    FallbackNotice() = default;
    void build(std::vector<Button> buttons);

    std::string title_;
    std::string message_;
    std::vector<Button> buttons_;
};

}  // namespace velto
