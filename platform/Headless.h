#pragma once
// The headless backend: windows' pixels kept in memory, a clock that tests advance, input that tests inject
// and scripted answers for menus, message boxes and dialogs.

#include "platform/Dialogs.h"
#include "platform/Menu.h"
#include "platform/Types.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::headless {

// Installs a fresh headless backend: clock at 0, no scripted answers, nothing recorded.
void Install();

// Advances the clock by ms, firing each timer and hover notice when it falls due and pumping messages after
// each.
void AdvanceClock(unsigned ms);
uint64_t Now();

// A window's client pixels as last presented (0 where nothing was presented).
uint32_t WindowPixel(WindowHandle window, int x, int y);

// Input at a client position of a window (converted to the screen).
void MoveMouse(WindowHandle window, int x, int y);
void PressButton(VirtualKey button);
void ReleaseButton(VirtualKey button);
void Click(WindowHandle window, int x, int y, VirtualKey button = KeyLeftButton);
void TurnWheel(int delta);
void PressKey(VirtualKey key);
void ReleaseKey(VirtualKey key);
void TypeCharacter(unsigned code);

// Scripted answers. The menu responder sees the entries and answers a command id or -1.
using MenuResponder = std::function<int(const std::vector<MenuEntry>& entries, Point screen)>;
void SetMenuResponder(MenuResponder responder);
struct MessageBoxCall {
    WindowHandle owner;
    std::string text;
    std::string caption;
    int type;
};
void SetMessageBoxAnswer(int answer);
const std::vector<MessageBoxCall>& MessageBoxCalls();
void SetFileDialogResponder(std::function<bool(FileDialogRequest&)> responder);
void SetColourDialogResponder(std::function<bool(ColourDialogRequest&)> responder);
void SetNetworkConnected(bool connected);
const std::vector<std::string>& OpenedAddresses();
void SetClipboardText(const std::u16string* text); // null: no text on the clipboard

bool IsCursorShown();
CursorShape CurrentCursorShape();

// Makes every CreateSystemFont fail while set.
void SetFontCreationFails(bool fails);

// How often a window class of this name was registered successfully since Install.
int WindowClassRegistrations(const char* name);

} // namespace platform::headless
