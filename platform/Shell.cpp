/*
 * Forwards the network state, shell opens and clipboard reads to the backend. The clipboard's open
 * state is only a process-local flag: OpenClipboard fails while it is set, and ClipboardText
 * answers empty text unless it is set.
 */
#include "platform/Shell.h"

#include "platform/WindowData.h"

namespace platform {

namespace {
bool clipboardOpen = false;
} // namespace

bool IsNetworkConnected() {
    return core::TheBackend().IsNetworkConnected();
}

int ShellOpen(const char* verb, const char* address) {
    if (!verb || !address)
        return 0;
    return core::TheBackend().ShellOpen(verb, address);
}

bool OpenClipboard(WindowHandle) {
    if (clipboardOpen)
        return false;
    clipboardOpen = true;
    return true;
}

void CloseClipboard() {
    clipboardOpen = false;
}

bool ClipboardHasText() {
    std::u16string text;
    // This check ignores the open flag and discards the text read.
    return core::TheBackend().ClipboardText(text);
}

std::u16string ClipboardText() {
    std::u16string text;
    if (clipboardOpen)
        core::TheBackend().ClipboardText(text);
    return text;
}

} // namespace platform
