#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace velto {

// The tints a feature may wear, one of them current.
class A3DColorSet {
  public:
    static constexpr std::uint32_t UNDEFINED_COLOR = 0;
    // ";"-separated colours, decimal or hexadecimal after "0x"; a piece that is no number adds 0.
    explicit A3DColorSet(std::string_view text = "");
    std::uint32_t addColor(std::uint32_t color);
    const std::vector<std::uint32_t>& colors() const { return colors_; }
    int numColors() const { return int(colors_.size()); }
    int currentId() const { return currentId_; }
    // A value outside the list is ignored.
    void setCurrentId(int id);
    std::uint32_t currentColor() const;

  private:
    std::vector<std::uint32_t> colors_;
    int currentId_ = -1;
};

}  // namespace velto
