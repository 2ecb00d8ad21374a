#pragma once
// Entry points through which a backend hands native input to the core. The core keeps the pointer position
// and the key state, routes mouse input to the capture window or the window under the pointer (double clicks
// for classes that ask for them, leave and hover notices) and keys to the focus window.

#include "platform/Types.h"
#include "platform/Window.h"

#include <cstdint>

namespace platform::input {

// Double clicks: a second press of the same button within this time and distance of the first.
constexpr unsigned kDoubleClickMs = 500;
constexpr int kDoubleClickDistance = 4;

void MouseMove(Point screen);
// button: KeyLeftButton, KeyRightButton or KeyMiddleButton, at the current pointer position, now.
void MouseButton(VirtualKey button, bool down);
// The same at the time the native event gives (milliseconds on a clock that all of the backend's presses
// share): presses that a host's loop hands over late, in one batch, keep their own spacing for double clicks.
void MouseButton(VirtualKey button, bool down, uint64_t timeMs);
void MouseWheel(int delta);
void Key(VirtualKey key, bool down);
void Character(unsigned code);

} // namespace platform::input
