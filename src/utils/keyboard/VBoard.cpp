/*
 * Turns a layout name into rows of placed keys. Each rebuild disposes the keys on show, looks the
 * name up in a table parsed once from strings, then creates, centres and adds the keys row by row.
 * The same keys also sit in one flat list in reading order, which serves both the lookup by text
 * and the next teardown.
 */
#include "utils/keyboard/VBoard.h"

#include <sstream>

namespace velto {

namespace {
// Whitespace separates the keys, so no key's text can hold a space, and a run of spaces yields no
// empty key.
std::vector<std::string> split(const std::string& row) {
    std::vector<std::string> keys;
    std::istringstream in(row);
    for (std::string k; in >> k;) {
        keys.push_back(k);
    }
    return keys;
}

VBoard::Layout layout(const char* r1, const char* r2, const char* r3, const char* r4) {
    return {split(r1), split(r2), split(r3), split(r4)};
}
}  // namespace

const std::map<std::string, VBoard::Layout>& VBoard::LAYOUTS() {
    static const std::map<std::string, Layout> layouts{
        {"azerty", layout("a z e r t y u i o p", "q s d f g h j k l m", "#CAP w x c v b n ' #BACK",
                          "#123 , #SPACE . #ENTER")},
        {"AZERTY", layout("A Z E R T Y U I O P", "Q S D F G H J K L M", "#CAP W X C V B N ' #BACK",
                          "#123 , #SPACE . #ENTER")},
        {"qwerty", layout("q w e r t y u i o p", "a s d f g h j k l '", "#CAP z x c v b n m #BACK",
                          "#123 , #SPACE . #ENTER")},
        {"QWERTY", layout("Q W E R T Y U I O P", "A S D F G H J K L '", "#CAP Z X C V B N M #BACK",
                          "#123 , #SPACE . #ENTER")},
        {"numbers", layout("1 2 3 4 5 6 7 8 9 0", "@ # $ € % * - + ( )", "! \" ' : ; , ? #BACK",
                           "#ABC / #SPACE . #ENTER")},
    };
    return layouts;
}

VBoard::VBoard() : SymbolClip("mcVBoard") {}

std::shared_ptr<VBoard> VBoard::create() {
    return std::shared_ptr<VBoard>(new VBoard());
}

void VBoard::buildLayout(const std::string& name) {
    for (auto& k : allKeys_) {
        // Clearing the list alone would leave the old keys on the board as children.
        k->dispose();
    }
    allKeys_.clear();
    // Stored before the lookup, so currentLayout() reports an unknown name too.
    currentLayout_ = name;
    auto it = LAYOUTS().find(name);
    if (it == LAYOUTS().end()) {
        return;
    }
    for (int i = 0; i < 4; ++i) {
        buildRow(it->second[static_cast<std::size_t>(i)], i);
    }
}

void VBoard::buildRow(const std::vector<std::string>& row, int index) {
    std::vector<std::shared_ptr<VKey>> keys;
    double total = 0;
    for (const auto& text : row) {
        keys.push_back(VKey::create(text));
        total += keys.back()->w();
    }
    // Keys differ in width, so the row is measured first. "#123 , #SPACE . #ENTER" is 9.5 units of
    // 47, or 446.5, which leaves 13.25 on each side.
    double left = (WIDTH - total) / 2;
    for (auto& k : keys) {
        // A key's origin is its centre, hence the half width; the rows land at y 22, 63, 104 and
        // 145.
        k->setPosition(left + k->w() / 2, 22 + 41 * index);
        left += k->w();
        addChild(k);
        allKeys_.push_back(k);
    }
}

std::shared_ptr<VKey> VBoard::keyOf(const std::string& keyText) const {
    for (const auto& k : allKeys_) {
        if (k->keyText() == keyText) {
            return k;
        }
    }
    return nullptr;
}

}  // namespace velto
