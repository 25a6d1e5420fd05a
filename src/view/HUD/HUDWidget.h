#pragma once

#include <cstdint>

#include "platform/display/Sprite.h"

namespace velto {

// The common look of the header widgets' stand-ins: a square badge of one colour.
class HUDWidget : public rt::Sprite {
  public:
    static constexpr double SIZE = 40;

  protected:
    explicit HUDWidget(std::uint32_t color);
};

}  // namespace velto
