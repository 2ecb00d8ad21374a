#pragma once
// What the platform core asks of a windowing system. The core keeps windows, messages, timers, update
// regions, capture and focus itself; a backend supplies the clock, shows painted pixels and the modal user
// interface, and feeds its native input to the functions of Input.h. The headless backend (Headless.h) is
// installed by default.

#include "platform/Dialogs.h"
#include "platform/Menu.h"
#include "platform/Types.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Backend {
public:
    virtual ~Backend() = default;
    // Lets go of the windows and host resources that are still held (the host windows of editors that were
    // never closed). The core calls it at its end, while every window still exists.
    virtual void Shutdown() {}

    virtual uint64_t NowMs() = 0;
    // Translates pending native events into calls of Input.h.
    virtual void PumpEvents() = 0;

    virtual void WindowCreated(WindowHandle window) = 0;
    virtual void WindowDestroyed(WindowHandle window) = 0;
    virtual void WindowResized(WindowHandle window, int width, int height) = 0;
    // Shows the area of the window's client pixels (rows top-down, rowSpan pixels apart) after a paint cycle.
    virtual void Present(WindowHandle window, const Rect& area, const uint32_t* pixels, int rowSpan) = 0;

    virtual void WarpPointer(Point screen) = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual void SetCursorShape(CursorShape shape) = 0;

    // Modal user interface. TrackPopupMenu answers the chosen command id, or -1 when dismissed.
    virtual int TrackPopupMenu(const std::vector<MenuEntry>& entries, Point screen, WindowHandle owner) = 0;
    virtual int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                               int type) = 0;
    virtual bool ShowFileDialog(FileDialogRequest& request) = 0;
    virtual bool ShowColourDialog(ColourDialogRequest& request) = 0;

    virtual bool IsNetworkConnected() = 0;
    virtual int ShellOpen(const std::string& verb, const std::string& address) = 0;
    // False when the clipboard holds no text.
    virtual bool ClipboardText(std::u16string& text) = 0;
};

// Replaces the backend; windows that exist stay with the core.
void InstallBackend(std::unique_ptr<Backend> backend);
Backend& CurrentBackend();

} // namespace platform
