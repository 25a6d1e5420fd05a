/*
 * Two lookups without state, from SDL key codes to the runtime's key codes and to character codes.
 * Keys in unbroken runs are mapped by their offset from the first, the rest one by one, and 0
 * means there is none. SdlInput asks for the key code first and drops the key on 0, so a key needs
 * an entry there before its character counts.
 */
#include "platform/render/SdlKeyMap.h"

#include "platform/input/Keyboard.h"

namespace rt {

// The offsets hold only while both SDL's codes and the Keyboard constants run without gaps: SDLK_c
// is 2 past SDLK_a and gives Keyboard::A + 2.
std::uint32_t runtimeKeyCode(SDL_Keycode k, bool deviceKeys) {
    if (k >= SDLK_a && k <= SDLK_z) {
        return Keyboard::A + std::uint32_t(k - SDLK_a);
    }
    if (k >= SDLK_0 && k <= SDLK_9) {
        return Keyboard::NUMBER_0 + std::uint32_t(k - SDLK_0);
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        // Has to come before the offset, which would make F10 a plain F1 + 9.
        if (deviceKeys && k == SDLK_F10) {
            return Keyboard::MENU;
        }
        return Keyboard::F1 + std::uint32_t(k - SDLK_F1);
    }
    // SDL's F13 does not follow its F12, so these need a run of their own: F14 gives F1 + 13.
    if (k >= SDLK_F13 && k <= SDLK_F15) {
        return Keyboard::F1 + 12 + std::uint32_t(k - SDLK_F13);
    }
    // SDL puts keypad 0 after keypad 9, not before 1, so 0 is left to the switch. Keypad 5 is 4
    // past keypad 1 and gives NUMPAD_0 + 5.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) {
        return Keyboard::NUMPAD_0 + 1 + std::uint32_t(k - SDLK_KP_1);
    }
    switch (k) {
        case SDLK_ESCAPE:
            return deviceKeys ? Keyboard::BACK : Keyboard::ESCAPE;
        case SDLK_AC_BACK:
            return Keyboard::BACK;
        case SDLK_MENU:
        case SDLK_APPLICATION:
            return Keyboard::MENU;
        case SDLK_AC_SEARCH:
            return Keyboard::SEARCH;
        case SDLK_BACKSPACE:
            return Keyboard::BACKSPACE;
        case SDLK_TAB:
            return Keyboard::TAB;
        case SDLK_RETURN:
        case SDLK_RETURN2:
            return Keyboard::ENTER;
        case SDLK_KP_ENTER:
            return Keyboard::ENTER;
        case SDLK_SPACE:
            return Keyboard::SPACE;
        // Left and right modifier keys share one code, so the stage cannot tell them apart by it.
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return Keyboard::SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return Keyboard::CONTROL;
        case SDLK_LALT:
        case SDLK_RALT:
            return Keyboard::ALTERNATE;
        case SDLK_LGUI:
        case SDLK_RGUI:
            return Keyboard::COMMAND;
        case SDLK_CAPSLOCK:
            return Keyboard::CAPS_LOCK;
        case SDLK_PAGEUP:
            return Keyboard::PAGE_UP;
        case SDLK_PAGEDOWN:
            return Keyboard::PAGE_DOWN;
        case SDLK_END:
            return Keyboard::END;
        case SDLK_HOME:
            return Keyboard::HOME;
        case SDLK_LEFT:
            return Keyboard::LEFT;
        case SDLK_UP:
            return Keyboard::UP;
        case SDLK_RIGHT:
            return Keyboard::RIGHT;
        case SDLK_DOWN:
            return Keyboard::DOWN;
        case SDLK_INSERT:
            return Keyboard::INSERT;
        case SDLK_DELETE:
            return Keyboard::DELETE;
        case SDLK_KP_0:
            return Keyboard::NUMPAD_0;
        case SDLK_KP_MULTIPLY:
            return Keyboard::NUMPAD_MULTIPLY;
        case SDLK_KP_PLUS:
            return Keyboard::NUMPAD_ADD;
        case SDLK_KP_MINUS:
            return Keyboard::NUMPAD_SUBTRACT;
        case SDLK_KP_PERIOD:
            return Keyboard::NUMPAD_DECIMAL;
        case SDLK_KP_DIVIDE:
            return Keyboard::NUMPAD_DIVIDE;
        case SDLK_SEMICOLON:
            return Keyboard::SEMICOLON;
        case SDLK_EQUALS:
            return Keyboard::EQUAL;
        case SDLK_COMMA:
            return Keyboard::COMMA;
        case SDLK_MINUS:
            return Keyboard::MINUS;
        case SDLK_PERIOD:
            return Keyboard::PERIOD;
        case SDLK_SLASH:
            return Keyboard::SLASH;
        case SDLK_BACKQUOTE:
            return Keyboard::BACKQUOTE;
        case SDLK_LEFTBRACKET:
            return Keyboard::LEFTBRACKET;
        case SDLK_BACKSLASH:
            return Keyboard::BACKSLASH;
        case SDLK_RIGHTBRACKET:
            return Keyboard::RIGHTBRACKET;
        case SDLK_QUOTE:
            return Keyboard::QUOTE;
        default:
            return 0;
    }
}

// A letter's SDL code is its lower-case ASCII code: SDLK_b gives 98, or 66 in upper case.
std::uint32_t runtimeCharCode(SDL_Keycode k, bool upperCase) {
    if (k >= SDLK_a && k <= SDLK_z) {
        return std::uint32_t(upperCase ? 'A' + (k - SDLK_a) : k);
    }
    switch (k) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 13;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
        // Stays 27 even where the key code is BACK, as this lookup knows nothing of device keys.
        case SDLK_ESCAPE:
            return 27;
        case SDLK_DELETE:
            return 127;
        default:
            break;
    }
    // Other printable keys carry their unshifted ASCII character as their code, and `upperCase`
    // does not change them. Arrows, function keys and keypad digits have codes far above this
    // range and give 0.
    if (k >= 32 && k < 127) {
        return std::uint32_t(k);
    }
    return 0;
}

}  // namespace rt
