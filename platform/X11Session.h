#pragma once
// Inside of the X11 backend (not for callers of the platform layer): one display connection per attached
// host window, with the X windows that show the platform windows inside it.

#include "platform/Menu.h"
#include "platform/RunLoop.h"
#include "platform/Types.h"
#include "platform/X11Drawing.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace platform::x11 {

class X11Backend;

// What a text-entry box showed when it was last drawn.
struct EditView {
    std::string text;
    bool selected = false;
    uint32_t background = 0;
    uint32_t foreground = 0;
    int fontHeight = 0;
    bool drawn = false;
};

struct Atoms {
    xcb_atom_t protocols = 0;
    xcb_atom_t deleteWindow = 0;
    xcb_atom_t netName = 0;
    xcb_atom_t utf8 = 0;
    xcb_atom_t windowType = 0;
    xcb_atom_t typeDialog = 0;
    xcb_atom_t typeTooltip = 0;
    xcb_atom_t typePopupMenu = 0;
    xcb_atom_t clipboard = 0;
    xcb_atom_t clipboardProperty = 0;
};

class Session final : public RunLoopTask {
public:
    explicit Session(X11Backend& backend) : backend(backend) {}
    void Run() override;

    bool Alive() const { return connection && !xcb_connection_has_error(connection); }
    // The X window showing a platform window of this session (the host window shows as the parent).
    xcb_window_t XOf(const Window* window) const;
    Window* CoreOf(xcb_window_t window) const;
    // The host window's position (parent-relative, as the platform's screen) on the X screen.
    Point ToRoot(Point screen);
    // An override-redirect or top-level window of our own on the root, for menus, tooltips and message boxes.
    xcb_window_t CreateOwnWindow(const Rect& rootArea, bool overrideRedirect, uint32_t eventMask);
    void SetWindowType(xcb_window_t window, xcb_atom_t type);
    // An event that arrived while a modal window of ours ran: expose events of the editor are repainted
    // from its window pixels, the parent's new size is followed and windows that the server destroyed are
    // forgotten; everything else is dropped.
    void HandleDuringModal(const xcb_generic_event_t* event);
    // A configure notice of the parent: the host window takes the parent's size.
    void FollowParent(const xcb_configure_notify_event_t& configure);
    // A destroy notice: a window of ours that went (with a window of the host's) is not destroyed again.
    void ForgetDestroyed(const xcb_destroy_notify_event_t& destroy);
    // Answers the next event, waiting at most timeoutMs; null when none came or the connection broke.
    xcb_generic_event_t* WaitForEvent(int timeoutMs);

    X11Backend& backend;
    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    int fd = -1;
    xcb_window_t parent = 0;
    Window* host = nullptr;
    // Set while the host window takes a size that the parent already has.
    bool followingParent = false;
    RunLoop* loop = nullptr;
    xcb_gcontext_t gc = 0;
    xcb_key_symbols_t* keySymbols = nullptr;
    Atoms atoms;
    std::map<Window*, xcb_window_t> windows;
    std::map<Window*, EditView> editViews;
    // The X focus before a text-entry box took it, given back when the box goes.
    xcb_window_t focusBefore = XCB_NONE;
    Window* focusedBox = nullptr;
    xcb_window_t tooltip = XCB_NONE;
    std::string tooltipText;
    // Arrow, west-east, north-south, north-west-south-east, hidden.
    std::array<xcb_cursor_t, 5> cursors{};
    // The pointer on the X screen at the latest pointer event.
    Point pointerRoot;
    // Events read while waiting for the clipboard, handled at the next pump.
    std::deque<xcb_generic_event_t*> deferred;
};

// Modal user interface drawn by us (X11PopupMenu.cpp, X11MessageBox.cpp).
int RunPopupMenu(Session& session, const EmbeddedFont& font, const std::vector<MenuEntry>& entries,
                 Point root);
int RunMessageBox(Session& session, const EmbeddedFont& font, const std::string& text,
                  const std::string& caption, int type);

} // namespace platform::x11
