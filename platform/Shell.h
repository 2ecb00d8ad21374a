#pragma once
// Shell services: opening an address, the network state and the clipboard.

#include "platform/Types.h"

#include <string>

namespace platform {

bool IsNetworkConnected();
// Opens the address with the verb ("open"); answers a value above 32 on success.
int ShellOpen(const char* verb, const char* address);

bool OpenClipboard(WindowHandle owner);
void CloseClipboard();
bool ClipboardHasText();
// The clipboard's text as UTF-16; only while the clipboard is open.
std::u16string ClipboardText();

} // namespace platform
