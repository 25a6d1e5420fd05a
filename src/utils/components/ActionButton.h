#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Signal.h"
#include "platform/symbols/SymbolClip.h"

namespace velto {

// A coloured button of the developer screens that calls a function when clicked.
class ActionButton : public rt::SymbolClip {
  public:
    using ClickFunction = std::function<void(const std::shared_ptr<ActionButton>&)>;

    static std::shared_ptr<ActionButton> create(const std::string& label = "Action",
                                                ClickFunction onClick = {},
                                                std::uint32_t color = 0xFFFFFF, double x = 0,
                                                double y = 0);
    ~ActionButton() override;

    const std::string& label() const { return label_; }
    // A text id, or a text shown as written.
    void setLabel(const std::string& label);

  private:
    ActionButton(ClickFunction onClick, std::uint32_t color);
    void install(const std::string& label, double x, double y);

    ClickFunction onClickFunction_;
    std::string label_;
    rt::Connection click_;
};

}  // namespace velto
