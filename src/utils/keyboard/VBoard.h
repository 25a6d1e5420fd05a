#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/symbols/SymbolClip.h"
#include "utils/keyboard/VKey.h"

namespace velto {

// The board of keys of the on-screen keyboard: one of five layouts of four rows, on a board
// 473 units wide and 167 tall.
class VBoard : public rt::SymbolClip {
  public:
    static constexpr double WIDTH = 473;
    static constexpr double HEIGHT = 167;
    using Layout = std::array<std::vector<std::string>, 4>;

    static std::shared_ptr<VBoard> create();
    // "azerty", "AZERTY", "qwerty", "QWERTY", "numbers".
    static const std::map<std::string, Layout>& LAYOUTS();

    // Any other name leaves the board empty.
    void buildLayout(const std::string& name);
    const std::string& currentLayout() const { return currentLayout_; }
    const std::vector<std::shared_ptr<VKey>>& allKeys() const { return allKeys_; }
    // The key with that text, or null.
    std::shared_ptr<VKey> keyOf(const std::string& keyText) const;

  private:
    VBoard();
    void buildRow(const std::vector<std::string>& row, int index);

    std::string currentLayout_;
    std::vector<std::shared_ptr<VKey>> allKeys_;
};

}  // namespace velto
