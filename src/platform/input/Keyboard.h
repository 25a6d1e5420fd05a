/*
 * Gives names to numeric key codes and computes the codes of letters, digits and function keys
 * from their first member. The codes stand for keys, not for the characters they type.
 */
#pragma once

#include <cstdint>

namespace rt {

// The runtime's key codes (letters and digits are their upper-case ASCII codes).
struct Keyboard {
    static constexpr std::uint32_t BACKSPACE = 8;
    static constexpr std::uint32_t TAB = 9;
    static constexpr std::uint32_t ENTER = 13;
    static constexpr std::uint32_t COMMAND = 15;
    static constexpr std::uint32_t SHIFT = 16;
    static constexpr std::uint32_t CONTROL = 17;
    static constexpr std::uint32_t ALTERNATE = 18;
    static constexpr std::uint32_t CAPS_LOCK = 20;
    static constexpr std::uint32_t ESCAPE = 27;
    static constexpr std::uint32_t SPACE = 32;
    static constexpr std::uint32_t PAGE_UP = 33;
    static constexpr std::uint32_t PAGE_DOWN = 34;
    static constexpr std::uint32_t END = 35;
    static constexpr std::uint32_t HOME = 36;
    // Codes can collide with characters: 37 is '%' in ASCII, so a key code must not be read as
    // text.
    static constexpr std::uint32_t LEFT = 37;
    static constexpr std::uint32_t UP = 38;
    static constexpr std::uint32_t RIGHT = 39;
    static constexpr std::uint32_t DOWN = 40;
    static constexpr std::uint32_t INSERT = 45;
    static constexpr std::uint32_t DELETE = 46;
    static constexpr std::uint32_t NUMBER_0 = 48;  // to NUMBER_9 = 57
    static constexpr std::uint32_t A = 65;         // to Z = 90
    static constexpr std::uint32_t Z = 90;
    static constexpr std::uint32_t NUMPAD_0 = 96;  // to NUMPAD_9 = 105
    static constexpr std::uint32_t NUMPAD_MULTIPLY = 106;
    static constexpr std::uint32_t NUMPAD_ADD = 107;
    // Differs from ENTER (13), so a test for ENTER alone does not match it.
    static constexpr std::uint32_t NUMPAD_ENTER = 108;
    static constexpr std::uint32_t NUMPAD_SUBTRACT = 109;
    static constexpr std::uint32_t NUMPAD_DECIMAL = 110;
    static constexpr std::uint32_t NUMPAD_DIVIDE = 111;
    static constexpr std::uint32_t F1 = 112;  // to F15 = 126
    // Punctuation does not follow ASCII, where ';' is 59.
    static constexpr std::uint32_t SEMICOLON = 186;
    static constexpr std::uint32_t EQUAL = 187;
    static constexpr std::uint32_t COMMA = 188;
    static constexpr std::uint32_t MINUS = 189;
    static constexpr std::uint32_t PERIOD = 190;
    static constexpr std::uint32_t SLASH = 191;
    static constexpr std::uint32_t BACKQUOTE = 192;
    static constexpr std::uint32_t LEFTBRACKET = 219;
    static constexpr std::uint32_t BACKSLASH = 220;
    static constexpr std::uint32_t RIGHTBRACKET = 221;
    static constexpr std::uint32_t QUOTE = 222;
    // Device keys of phones.
    static constexpr std::uint32_t MENU = 16777234;
    // These codes lie above 2^24 (16777216), so a key code needs a full 32-bit type.
    static constexpr std::uint32_t BACK = 16777238;
    static constexpr std::uint32_t SEARCH = 16777247;

    // Clears the bit that separates the cases: 'a' (97) gives 65 and 'A' stays 65. Pass letters
    // only, since '1' (49) would give 17, which is CONTROL.
    static constexpr std::uint32_t letter(char c) { return std::uint32_t(c & ~0x20); }
    // Takes 0 to 9, as in digit(7) = 55. The keypad's digits have their own codes from NUMPAD_0.
    static constexpr std::uint32_t digit(int d) { return NUMBER_0 + std::uint32_t(d); }
    // Counts from 1: function(5) is 116. Zero would give 111, which is NUMPAD_DIVIDE.
    static constexpr std::uint32_t function(int n) { return F1 + std::uint32_t(n - 1); }
};

}  // namespace rt
