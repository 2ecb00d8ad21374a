#pragma once
// The X11 backend (inside of it, not for callers of the platform layer), whose jobs have files of their own:
// sessions and windows in X11Backend.cpp, events in X11Events.cpp, keys in X11Keyboard.cpp, the text-entry
// box and tooltip in X11Drawing.cpp, the clipboard in X11Clipboard.cpp, shell and network in X11Services.cpp.

#include "platform/Backend.h"
#include "platform/WindowData.h"
#include "platform/X11Session.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::x11 {

inline bool IsEditBox(const Window* window) {
    return window->className == kEditClassName;
}

class X11Backend final : public Backend {
public:
    X11Backend();
    ~X11Backend() override;

    // Backend.
    void Shutdown() override {
        while (!sessions.empty())
            Detach(*sessions.back());
    }
    uint64_t NowMs() override;
    void PumpEvents() override {
        for (size_t i = 0; i < sessions.size(); ++i)
            PumpSession(*sessions[i]);
    }
    void WindowCreated(WindowHandle window) override;
    void WindowDestroyed(WindowHandle window) override;
    void WindowResized(WindowHandle window, int width, int height) override;
    void Present(WindowHandle window, const Rect& area, const uint32_t* pixels, int rowSpan) override;
    void WarpPointer(Point screen) override;
    void ShowCursor(bool show) override {
        cursorShown = show;
        ApplyCursor();
    }
    void SetCursorShape(CursorShape shape) override {
        cursorShape = shape;
        ApplyCursor();
    }
    int TrackPopupMenu(const std::vector<MenuEntry>& entries, Point screen, WindowHandle owner) override;
    int ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                       int type) override;
    // No file or colour chooser of our own: the editor's callers see a cancelled dialog.
    bool ShowFileDialog(FileDialogRequest&) override { return false; }
    bool ShowColourDialog(ColourDialogRequest&) override { return false; }
    bool IsNetworkConnected() override;
    int ShellOpen(const std::string& verb, const std::string& address) override;
    bool ClipboardText(std::u16string& text) override;

    // The X11 backend's own.
    WindowHandle Attach(uint32_t parentWindowId, RunLoop& loop);
    void Detach(Session& session);
    Session* SessionOf(const Window* window) const;
    // Pumps and paints every session, then brings our own windows up to date.
    void RunAll();
    void CountError(const xcb_generic_error_t* error);
    const EmbeddedFont& Font() {
        if (!font)
            font = std::make_unique<EmbeddedFont>();
        return *font;
    }

    std::vector<std::unique_ptr<Session>> sessions;
    Session* attaching = nullptr;
    unsigned errors = 0;

private:
    void PumpSession(Session& session);
    void HandleEvent(Session& session, const xcb_generic_event_t* event);
    // The pointer at (x, y) of the window and (rootX, rootY) of the screen, with the event's key and button
    // state (from before the event); a move reaches the core when the position changed.
    void PointerAt(Session& session, Window* window, int x, int y, int rootX, int rootY, uint16_t state);
    void HandleKey(Session& session, const xcb_key_press_event_t* event, bool down);
    void UpdateOwnWindows(Session& session);
    void UpdateFocus(Session& session);
    void DrawEditBox(Session& session, Window* box, bool force);
    void UpdateTooltip(Session& session);
    int TooltipWidth(const std::string& text);
    void DrawTooltip(Session& session);
    void ApplyCursor();
    xcb_cursor_t CursorFor(Session& session);
    void EndModal(Session& session);
    void ReapChildren(bool wait);

    std::unique_ptr<EmbeddedFont> font;
    CursorShape cursorShape = CursorShape::Arrow;
    bool cursorShown = true;
    Session* pointerSession = nullptr;
    std::vector<pid_t> children;
    bool runningAll = false;
};

} // namespace platform::x11
