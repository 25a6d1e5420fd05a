#pragma once

#include <SDL.h>

#include <cstdint>

namespace rt {

// SDL keys to the runtime's key codes (input/Keyboard.h). With device keys on, Escape stands
// for the phone's back key and F10 for its menu key; the platform's own back and menu keys
// always do. 0 for a key the runtime has no code for.
std::uint32_t runtimeKeyCode(SDL_Keycode key, bool deviceKeys);
// The character code of a key press (0 when none); letters in upper case when `upperCase`
// (shift, or caps lock without shift).
std::uint32_t runtimeCharCode(SDL_Keycode key, bool upperCase);

}  // namespace rt
