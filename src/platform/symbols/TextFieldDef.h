#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace rt {

class DisplayObject;

// A text field as a symbol describes it: its box in the parent's coordinates, its format and
// its flags. The text module turns it into a TextField through the factory below.
struct TextFieldDef {
    std::string name;
    double x = 0, y = 0, width = 100, height = 20;
    std::string font = "DejaVu Sans";
    double size = 12;
    std::uint32_t color = 0x000000;
    std::string align = "left";  // "left", "center", "right", "justify"
    bool bold = false;
    bool italic = false;
    double leading = 0;
    double letterSpacing = 0;
    bool multiline = false;
    bool wordWrap = false;
    bool input = false;
    bool password = false;
    bool html = false;
    bool selectable = false;
    bool border = false;
    std::uint32_t borderColor = 0x000000;
    bool background = false;
    std::uint32_t backgroundColor = 0xFFFFFF;
    int maxChars = 0;      // 0: no limit
    std::string restrict;  // characters allowed in input, empty for all
    std::string text;      // initial text (HTML when `html`)
};

using TextFieldFactory = std::function<std::shared_ptr<DisplayObject>(const TextFieldDef&)>;

}  // namespace rt
