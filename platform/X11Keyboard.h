#pragma once
// X key symbols as the platform's virtual keys and typed characters.

#include "platform/Window.h"

#include <cstdint>

namespace platform::x11 {

// The virtual key of a key symbol, or 0 for keys the platform does not name.
unsigned VirtualKeyOf(uint32_t keysym);
// The character a key symbol types (backspace and return included, as their control codes), or 0.
unsigned CharacterOf(uint32_t keysym);

} // namespace platform::x11
