#include "platform/X11.h"

#include "platform/Backend.h"
#include "platform/EditBox.h"
#include "platform/Input.h"
#include "platform/SystemFont.h"
#include "platform/Tooltip.h"
#include "platform/WindowData.h"
#include "platform/X11Keyboard.h"
#include "platform/X11Session.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

extern char** environ;

namespace platform::x11 {

namespace {

constexpr const char* kHostClassName = "CorvaneX11Host";
// The pace at which the loop runs an open window's task: the editor's redraw timer runs at 8 ms.
constexpr unsigned kTaskPeriodMs = 8;
// Where the pointer is said to be once it left every window of ours.
constexpr Point kNowhere{-32000, -32000};
constexpr int kWheelNotch = 120;
constexpr double kTooltipTextSize = 13.0;
constexpr int kTooltipHeight = 22;

// Pointer and paint events for every window; keys and focus only for text-entry boxes, which alone take the
// keyboard: elsewhere keys go on to the host's windows, so that its shortcuts keep working over the editor.
constexpr uint32_t kWindowEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                   XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                   XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                   XCB_EVENT_MASK_STRUCTURE_NOTIFY;
constexpr uint32_t kEditBoxEvents =
    kWindowEvents | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;

// Glyphs of the X cursor font.
constexpr uint16_t kCursorGlyphs[] = {68 /* left_ptr */, 108 /* sb_h_double_arrow */,
                                      116 /* sb_v_double_arrow */, 14 /* bottom_right_corner */};

intptr_t HostProcedure(WindowHandle window, unsigned message, uintptr_t first, intptr_t second) {
    return DefaultWindowProcedure(window, message, first, second);
}

xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

bool IsEditBox(const Window* window) {
    return window->className == kEditClassName;
}

// 0x00BBGGRR as 0xRRGGBB.
uint32_t FromColourRef(uint32_t colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// UTF-8 as UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf16FromUtf8(const unsigned char* bytes, size_t size) {
    std::u16string text;
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            text += u'\uFFFD';
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (code >> 10));
            text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            text += static_cast<char16_t>(code);
        }
        i += length;
    }
    return text;
}

uint64_t MonotonicMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

class X11Backend final : public Backend {
public:
    X11Backend() {
        // The host window stands for the host's own: its size is the host's, its pixels are the host's to
        // draw.
        RegisterWindowClass(
            WindowClass{kHostClassName, ClassNoPixels, HostProcedure, nullptr, CursorShape::Arrow});
    }
    ~X11Backend() override {
        Shutdown();
        ReapChildren(false);
    }

    // Backend.
    void Shutdown() override {
        while (!sessions.empty())
            Detach(*sessions.back());
    }
    uint64_t NowMs() override { return MonotonicMs(); }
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

namespace {

X11Backend* Current() {
    return dynamic_cast<X11Backend*>(&core::TheBackend());
}

} // namespace

// Session.

void Session::Run() {
    backend.RunAll();
}

xcb_window_t Session::XOf(const Window* window) const {
    if (window == host)
        return parent;
    const auto found = windows.find(const_cast<Window*>(window));
    return found == windows.end() ? XCB_NONE : found->second;
}

Window* Session::CoreOf(xcb_window_t window) const {
    for (const auto& [core, id] : windows)
        if (id == window)
            return core;
    return nullptr;
}

Point Session::ToRoot(Point screen) {
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection,
        xcb_translate_coordinates(connection, parent, this->screen->root, static_cast<int16_t>(screen.x),
                                  static_cast<int16_t>(screen.y)),
        nullptr);
    const Point root = reply ? Point{reply->dst_x, reply->dst_y} : screen;
    free(reply);
    return root;
}

xcb_window_t Session::CreateOwnWindow(const Rect& area, bool overrideRedirect, uint32_t eventMask) {
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel, overrideRedirect ? 1u : 0u, eventMask};
    xcb_create_window(connection, screen->root_depth, window, screen->root, static_cast<int16_t>(area.left),
                      static_cast<int16_t>(area.top), static_cast<uint16_t>(std::max(area.Width(), 1)),
                      static_cast<uint16_t>(std::max(area.Height(), 1)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
                      values);
    return window;
}

void Session::SetWindowType(xcb_window_t window, xcb_atom_t type) {
    if (atoms.windowType && type)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.windowType, XCB_ATOM_ATOM, 32, 1,
                            &type);
}

void Session::HandleDuringModal(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7F;
    if (type == 0) {
        backend.CountError(reinterpret_cast<const xcb_generic_error_t*>(event));
        return;
    }
    if (type == XCB_CONFIGURE_NOTIFY) {
        FollowParent(*reinterpret_cast<const xcb_configure_notify_event_t*>(event));
        return;
    }
    if (type == XCB_DESTROY_NOTIFY) {
        ForgetDestroyed(*reinterpret_cast<const xcb_destroy_notify_event_t*>(event));
        return;
    }
    if (type != XCB_EXPOSE)
        return;
    const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
    Window* window = CoreOf(expose->window);
    if (!window || window->surface.empty() || IsEditBox(window))
        return;
    const Rect area =
        Intersect(Rect{expose->x, expose->y, expose->x + expose->width, expose->y + expose->height},
                  Rect{0, 0, window->rect.Width(), window->rect.Height()});
    PutPixels(connection, expose->window, gc, screen->root_depth, area, window->surface.data(),
              window->rect.Width(), area.left, area.top);
}

void Session::FollowParent(const xcb_configure_notify_event_t& configure) {
    // The host resized the window it handed over: the pointer is looked for within its new size.
    if (configure.window != parent || !host)
        return;
    followingParent = true;
    SetWindowSize(host, configure.width, configure.height);
    followingParent = false;
}

void Session::ForgetDestroyed(const xcb_destroy_notify_event_t& destroy) {
    // Gone with a window of the host's: nothing to destroy later.
    for (auto& [window, id] : windows)
        if (id == destroy.window)
            id = XCB_NONE;
}

xcb_generic_event_t* Session::WaitForEvent(int timeoutMs) {
    if (!Alive())
        return nullptr;
    xcb_flush(connection);
    if (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        return event;
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, timeoutMs) <= 0)
        return nullptr;
    return xcb_poll_for_event(connection);
}

// Backend.

Session* X11Backend::SessionOf(const Window* window) const {
    while (window && window->parent)
        window = window->parent;
    if (!window)
        return nullptr;
    for (const auto& session : sessions)
        if (session->host == window)
            return session.get();
    return nullptr;
}

void X11Backend::CountError(const xcb_generic_error_t* error) {
    ++errors;
    std::fprintf(stderr, "corvane x11: X error %u (request %u.%u, resource 0x%x)\n", error->error_code,
                 error->major_code, error->minor_code, error->resource_id);
}

WindowHandle X11Backend::Attach(uint32_t parentWindowId, RunLoop& loop) {
    auto owned = std::make_unique<Session>(*this);
    Session& session = *owned;
    int screenNumber = 0;
    session.connection = Connect(&screenNumber);
    if (!session.connection)
        return nullptr;
    // The host sizes its window whenever it likes (often only after the editor attached): its changes are
    // followed from the notices asked for here, before its size is read, so that none falls in between.
    const uint32_t parentEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(session.connection, parentWindowId, XCB_CW_EVENT_MASK, &parentEvents);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
        session.connection, xcb_get_geometry(session.connection, parentWindowId), nullptr);
    if (geometry) {
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(session.connection)); it.rem;
             xcb_screen_next(&it))
            if (it.data->root == geometry->root)
                session.screen = it.data;
    }
    // Pixels go to the server as 32-bit words of 24-bit colour.
    if (!geometry || !session.screen || session.screen->root_depth != 24) {
        free(geometry);
        xcb_disconnect(session.connection);
        return nullptr;
    }
    session.parent = parentWindowId;
    session.fd = xcb_get_file_descriptor(session.connection);
    session.gc = xcb_generate_id(session.connection);
    const uint32_t noExposures = 0;
    xcb_create_gc(session.connection, session.gc, session.screen->root, XCB_GC_GRAPHICS_EXPOSURES,
                  &noExposures);
    session.keySymbols = xcb_key_symbols_alloc(session.connection);
    Atoms& atoms = session.atoms;
    atoms.protocols = InternAtom(session.connection, "WM_PROTOCOLS");
    atoms.deleteWindow = InternAtom(session.connection, "WM_DELETE_WINDOW");
    atoms.netName = InternAtom(session.connection, "_NET_WM_NAME");
    atoms.utf8 = InternAtom(session.connection, "UTF8_STRING");
    atoms.windowType = InternAtom(session.connection, "_NET_WM_WINDOW_TYPE");
    atoms.typeDialog = InternAtom(session.connection, "_NET_WM_WINDOW_TYPE_DIALOG");
    atoms.typeTooltip = InternAtom(session.connection, "_NET_WM_WINDOW_TYPE_TOOLTIP");
    atoms.typePopupMenu = InternAtom(session.connection, "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    atoms.clipboard = InternAtom(session.connection, "CLIPBOARD");
    atoms.clipboardProperty = InternAtom(session.connection, "CORVANE_CLIPBOARD");

    sessions.push_back(std::move(owned));
    attaching = &session;
    WindowHandle host = CreateChildWindow(kHostClassName, "", StyleVisible, 0, 0, geometry->width,
                                          geometry->height, nullptr, nullptr, nullptr);
    attaching = nullptr;
    free(geometry);
    session.loop = &loop;
    if (!host || !loop.Register(session, session.fd, kTaskPeriodMs)) {
        session.loop = nullptr;
        Detach(session);
        return nullptr;
    }
    xcb_flush(session.connection);
    return host;
}

void X11Backend::Detach(Session& session) {
    if (session.loop)
        session.loop->Unregister(session);
    session.loop = nullptr;
    if (session.focusedBox) {
        session.focusedBox = nullptr;
        EndModal(session);
    }
    if (session.host) {
        Window* host = session.host;
        DestroyWindow(host);
        session.host = nullptr;
    }
    xcb_connection_t* connection = session.connection;
    for (xcb_generic_event_t* event : session.deferred)
        free(event);
    session.deferred.clear();
    if (session.tooltip)
        xcb_destroy_window(connection, session.tooltip);
    for (xcb_cursor_t cursor : session.cursors)
        if (cursor)
            xcb_free_cursor(connection, cursor);
    if (session.gc)
        xcb_free_gc(connection, session.gc);
    if (session.keySymbols)
        xcb_key_symbols_free(session.keySymbols);
    // Errors of the last requests arrive before the connection closes.
    if (xcb_get_input_focus_reply_t* sync =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr))
        free(sync);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        if ((event->response_type & 0x7F) == 0)
            CountError(reinterpret_cast<xcb_generic_error_t*>(event));
        free(event);
    }
    xcb_disconnect(connection);
    if (pointerSession == &session)
        pointerSession = nullptr;
    std::erase_if(sessions, [&](const auto& s) { return s.get() == &session; });
}

void X11Backend::WindowCreated(WindowHandle window) {
    if (attaching && !attaching->host) {
        attaching->host = window;
        return;
    }
    if (!window->parent)
        return;
    Session* session = SessionOf(window);
    if (!session || !session->Alive())
        return;
    const xcb_window_t parent = session->XOf(window->parent);
    if (!parent)
        return;
    const xcb_window_t id = xcb_generate_id(session->connection);
    xcb_colormap_t colormap = session->screen->default_colormap;
    // No background: exposed pixels stay until painted from the window's pixels, without flicker.
    const uint32_t events = IsEditBox(window) ? kEditBoxEvents : kWindowEvents;
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST, events, colormap,
                               CursorFor(*session)};
    xcb_create_window(session->connection, session->screen->root_depth, id, parent,
                      static_cast<int16_t>(window->rect.left), static_cast<int16_t>(window->rect.top),
                      static_cast<uint16_t>(std::max(window->rect.Width(), 1)),
                      static_cast<uint16_t>(std::max(window->rect.Height(), 1)), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, session->screen->root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK |
                          XCB_CW_COLORMAP | XCB_CW_CURSOR,
                      values);
    session->windows[window] = id;
    if (window->style & StyleVisible)
        xcb_map_window(session->connection, id);
    xcb_flush(session->connection);
}

void X11Backend::WindowDestroyed(WindowHandle window) {
    Session* session = SessionOf(window);
    if (!session)
        return;
    if (session->focusedBox == window) {
        session->focusedBox = nullptr;
        EndModal(*session);
    }
    session->editViews.erase(window);
    const auto found = session->windows.find(window);
    if (found == session->windows.end())
        return;
    if (found->second && session->Alive())
        xcb_destroy_window(session->connection, found->second);
    session->windows.erase(found);
    xcb_flush(session->connection);
}

void X11Backend::WindowResized(WindowHandle window, int width, int height) {
    Session* session = SessionOf(window);
    if (!session || !session->Alive())
        return;
    // The host window stands for the parent we were given: a VST2 editor sizes it as well. A size that came
    // from the parent itself is only followed.
    if (window == session->host && session->followingParent)
        return;
    const xcb_window_t id = session->XOf(window);
    if (!id)
        return;
    const uint32_t size[] = {static_cast<uint32_t>(std::max(width, 1)),
                             static_cast<uint32_t>(std::max(height, 1))};
    xcb_configure_window(session->connection, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    if (IsEditBox(window))
        session->editViews[window].drawn = false;
    xcb_flush(session->connection);
}

void X11Backend::Present(WindowHandle window, const Rect& area, const uint32_t* pixels, int rowSpan) {
    Session* session = SessionOf(window);
    if (!session || !session->Alive() || window == session->host)
        return;
    const xcb_window_t id = session->XOf(window);
    if (!id)
        return;
    const Rect clipped = Intersect(area, Rect{0, 0, window->rect.Width(), window->rect.Height()});
    PutPixels(session->connection, id, session->gc, session->screen->root_depth, clipped, pixels, rowSpan,
              clipped.left, clipped.top);
    xcb_flush(session->connection);
}

void X11Backend::WarpPointer(Point screen) {
    Session* session = pointerSession;
    if (!session || !session->Alive())
        return;
    xcb_warp_pointer(session->connection, XCB_NONE, session->parent, 0, 0, 0, 0,
                     static_cast<int16_t>(screen.x), static_cast<int16_t>(screen.y));
    xcb_flush(session->connection);
}

xcb_cursor_t X11Backend::CursorFor(Session& session) {
    const size_t index = cursorShown ? static_cast<size_t>(cursorShape) : 4;
    xcb_cursor_t& cursor = session.cursors[index];
    if (cursor)
        return cursor;
    xcb_connection_t* connection = session.connection;
    cursor = xcb_generate_id(connection);
    if (index < 4) {
        const xcb_font_t font = xcb_generate_id(connection);
        xcb_open_font(connection, font, 6, "cursor");
        xcb_create_glyph_cursor(connection, cursor, font, font, kCursorGlyphs[index],
                                kCursorGlyphs[index] + 1, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
        xcb_close_font(connection, font);
    } else {
        // A one-pixel cursor with a cleared mask hides the pointer (a new pixmap's bits are undefined).
        const xcb_pixmap_t empty = xcb_generate_id(connection);
        xcb_create_pixmap(connection, 1, empty, session.screen->root, 1, 1);
        const xcb_gcontext_t clear = xcb_generate_id(connection);
        const uint32_t zero = 0;
        xcb_create_gc(connection, clear, empty, XCB_GC_FOREGROUND, &zero);
        const xcb_rectangle_t pixel{0, 0, 1, 1};
        xcb_poly_fill_rectangle(connection, empty, clear, 1, &pixel);
        xcb_free_gc(connection, clear);
        xcb_create_cursor(connection, cursor, empty, empty, 0, 0, 0, 0, 0, 0, 0, 0);
        xcb_free_pixmap(connection, empty);
    }
    return cursor;
}

void X11Backend::ApplyCursor() {
    for (const auto& session : sessions) {
        if (!session->Alive())
            continue;
        const uint32_t cursor = CursorFor(*session);
        for (const auto& [window, id] : session->windows)
            xcb_change_window_attributes(session->connection, id, XCB_CW_CURSOR, &cursor);
        xcb_flush(session->connection);
    }
}

void X11Backend::PumpSession(Session& session) {
    if (!session.Alive())
        return;
    // A handler may have detached the session.
    const auto detached = [&] {
        return std::none_of(sessions.begin(), sessions.end(),
                            [&](const auto& s) { return s.get() == &session; });
    };
    // Events that arrived while the clipboard's answer was awaited come first.
    while (!session.deferred.empty()) {
        xcb_generic_event_t* event = session.deferred.front();
        session.deferred.pop_front();
        HandleEvent(session, event);
        free(event);
        if (detached())
            return;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(session.connection)) {
        HandleEvent(session, event);
        free(event);
        if (detached())
            return;
    }
}

void X11Backend::PointerAt(Session& session, Window* window, int x, int y, int rootX, int rootY,
                           uint16_t state) {
    core::State& core = core::TheState();
    // Only this session's host window can be under the pointer: the X server already chose the window.
    for (const auto& s : sessions)
        if (s->host)
            s->host->transparent = s.get() != &session;
    pointerSession = &session;
    session.pointerRoot = Point{rootX, rootY};
    core.keys[KeyShift] = state & XCB_MOD_MASK_SHIFT;
    core.keys[KeyControl] = state & XCB_MOD_MASK_CONTROL;
    core.keys[KeyAlt] = state & XCB_MOD_MASK_1;
    core.keys[KeyLeftButton] = state & XCB_BUTTON_MASK_1;
    core.keys[KeyMiddleButton] = state & XCB_BUTTON_MASK_2;
    core.keys[KeyRightButton] = state & XCB_BUTTON_MASK_3;
    const Point screen = ClientToScreen(window, Point{x, y});
    if (screen != core.pointer)
        input::MouseMove(screen);
}

void X11Backend::HandleEvent(Session& session, const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7F) {
    case 0:
        CountError(reinterpret_cast<const xcb_generic_error_t*>(event));
        break;
    case XCB_EXPOSE: {
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        // The tooltip is ours alone: drawn again whole once the last exposed part of it is known.
        if (expose->window == session.tooltip && session.tooltip && expose->count == 0)
            DrawTooltip(session);
        if (Window* window = session.CoreOf(expose->window)) {
            if (IsEditBox(window)) {
                session.editViews[window].drawn = false;
            } else {
                const Rect area{expose->x, expose->y, expose->x + expose->width, expose->y + expose->height};
                InvalidateRect(window, &area, false);
            }
        }
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto* button = reinterpret_cast<const xcb_button_press_event_t*>(event);
        Window* window = session.CoreOf(button->event);
        if (!window)
            break;
        const bool down = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
        PointerAt(session, window, button->event_x, button->event_y, button->root_x, button->root_y,
                  button->state);
        switch (button->detail) {
        case 1:
            input::MouseButton(KeyLeftButton, down, button->time);
            break;
        case 2:
            input::MouseButton(KeyMiddleButton, down, button->time);
            break;
        case 3:
            input::MouseButton(KeyRightButton, down, button->time);
            break;
        case 4:
        case 5:
            if (down)
                input::MouseWheel(button->detail == 4 ? kWheelNotch : -kWheelNotch);
            break;
        default: // horizontal wheel and extra buttons: the editor has no use for them
            break;
        }
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* motion = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        if (Window* window = session.CoreOf(motion->event))
            PointerAt(session, window, motion->event_x, motion->event_y, motion->root_x, motion->root_y,
                      motion->state);
        break;
    }
    case XCB_ENTER_NOTIFY: {
        const auto* enter = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
        if (Window* window = session.CoreOf(enter->event))
            PointerAt(session, window, enter->event_x, enter->event_y, enter->root_x, enter->root_y,
                      enter->state);
        break;
    }
    case XCB_LEAVE_NOTIFY: {
        const auto* leave = reinterpret_cast<const xcb_leave_notify_event_t*>(event);
        const bool buttonsHeld = leave->state & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3);
        // Into one of our own child windows is no leaving; during a drag the capture keeps the moves coming.
        if (session.CoreOf(leave->event) && leave->detail != XCB_NOTIFY_DETAIL_INFERIOR &&
            leave->mode == XCB_NOTIFY_MODE_NORMAL && !buttonsHeld && !GetCapture())
            input::MouseMove(kNowhere);
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        HandleKey(session, reinterpret_cast<const xcb_key_press_event_t*>(event),
                  (event->response_type & 0x7F) == XCB_KEY_PRESS);
        break;
    case XCB_FOCUS_OUT: {
        const auto* focus = reinterpret_cast<const xcb_focus_out_event_t*>(event);
        Window* window = session.CoreOf(focus->event);
        // The user put the keyboard elsewhere while typing: the box loses the focus as it would on a click.
        if (window && window == session.focusedBox && focus->mode == XCB_NOTIFY_MODE_NORMAL &&
            focus->detail != XCB_NOTIFY_DETAIL_INFERIOR && focus->detail != XCB_NOTIFY_DETAIL_POINTER &&
            GetFocus() == window)
            SetFocus(window->parent);
        break;
    }
    case XCB_CONFIGURE_NOTIFY:
        session.FollowParent(*reinterpret_cast<const xcb_configure_notify_event_t*>(event));
        break;
    case XCB_DESTROY_NOTIFY:
        session.ForgetDestroyed(*reinterpret_cast<const xcb_destroy_notify_event_t*>(event));
        break;
    case XCB_MAPPING_NOTIFY:
        xcb_refresh_keyboard_mapping(session.keySymbols, reinterpret_cast<xcb_mapping_notify_event_t*>(
                                                             const_cast<xcb_generic_event_t*>(event)));
        break;
    default:
        break;
    }
}

void X11Backend::HandleKey(Session& session, const xcb_key_press_event_t* event, bool down) {
    constexpr xcb_keysym_t kKeypadFirst = 0xFF95;
    constexpr xcb_keysym_t kKeypadLast = 0xFF9F;
    const bool shift = event->state & XCB_MOD_MASK_SHIFT;
    xcb_keysym_t keysym = xcb_key_symbols_get_keysym(session.keySymbols, event->detail, shift ? 1 : 0);
    const xcb_keysym_t plain = xcb_key_symbols_get_keysym(session.keySymbols, event->detail, 0);
    if (!keysym)
        keysym = plain;
    // With Num Lock on, the keypad types digits.
    if (plain >= kKeypadFirst && plain <= kKeypadLast)
        keysym = xcb_key_symbols_get_keysym(session.keySymbols, event->detail,
                                            (event->state & XCB_MOD_MASK_2) ? 1 : 0);
    core::State& core = core::TheState();
    core.keys[KeyShift] = shift;
    core.keys[KeyControl] = event->state & XCB_MOD_MASK_CONTROL;
    core.keys[KeyAlt] = event->state & XCB_MOD_MASK_1;
    if (const unsigned key = VirtualKeyOf(keysym))
        input::Key(static_cast<VirtualKey>(key), down);
    if (!down || (event->state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)))
        return;
    if (const unsigned character = CharacterOf(keysym))
        input::Character(character);
}

void X11Backend::RunAll() {
    if (runningAll)
        return;
    runningAll = true;
    PumpMessages();
    for (size_t i = 0; i < sessions.size(); ++i) {
        Session& session = *sessions[i];
        if (!session.Alive()) {
            // The display went away: stop the loop's calls; the binding still detaches.
            if (session.loop)
                session.loop->Unregister(session);
            session.loop = nullptr;
            continue;
        }
        UpdateOwnWindows(session);
        xcb_flush(session.connection);
    }
    ReapChildren(false);
    runningAll = false;
}

void X11Backend::UpdateOwnWindows(Session& session) {
    UpdateFocus(session);
    for (const auto& [window, id] : session.windows)
        if (IsEditBox(window))
            DrawEditBox(session, window, false);
    UpdateTooltip(session);
}

void X11Backend::UpdateFocus(Session& session) {
    Window* focus = core::TheState().focus;
    const bool boxHere = focus && IsEditBox(focus) && SessionOf(focus) == &session;
    if (boxHere && session.focusedBox != focus) {
        // The window takes the keyboard only while a text-entry box is open.
        if (!session.focusedBox) {
            xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(
                session.connection, xcb_get_input_focus(session.connection), nullptr);
            session.focusBefore = reply ? reply->focus : XCB_NONE;
            free(reply);
        }
        session.focusedBox = focus;
        xcb_set_input_focus(session.connection, XCB_INPUT_FOCUS_PARENT, session.XOf(focus), XCB_CURRENT_TIME);
    } else if (!boxHere && session.focusedBox) {
        session.focusedBox = nullptr;
        EndModal(session);
    }
}

// Gives the keyboard back to whoever had it before the text-entry box took it.
void X11Backend::EndModal(Session& session) {
    if (!session.Alive())
        return;
    const xcb_window_t before = session.focusBefore;
    session.focusBefore = XCB_NONE;
    // The window may have gone meanwhile: ask for the error instead of counting it.
    const xcb_void_cookie_t cookie = xcb_set_input_focus_checked(
        session.connection, XCB_INPUT_FOCUS_POINTER_ROOT,
        before ? before : xcb_window_t{XCB_INPUT_FOCUS_POINTER_ROOT}, XCB_CURRENT_TIME);
    free(xcb_request_check(session.connection, cookie));
}

void X11Backend::DrawEditBox(Session& session, Window* box, bool force) {
    EditView now;
    now.text = GetEditText(box);
    now.selected = IsEditTextSelected(box);
    const EditColours colours = QueryEditColours(box);
    now.background = FromColourRef(colours.background);
    now.foreground = FromColourRef(colours.text);
    const FontHandle fontHandle = GetEditFont(box);
    now.fontHeight = fontHandle ? DescribeFont(fontHandle).height : 0;
    EditView& last = session.editViews[box];
    if (!force && last.drawn && last.text == now.text && last.selected == now.selected &&
        last.background == now.background && last.foreground == now.foreground &&
        last.fontHeight == now.fontHeight)
        return;
    now.drawn = true;
    last = now;

    const int width = box->rect.Width();
    const int height = box->rect.Height();
    Canvas canvas(width, height);
    cairo_t* cairo = canvas.Cairo();
    SetColour(cairo, now.background);
    cairo_paint(cairo);
    const double size =
        std::clamp(now.fontHeight > 0 ? now.fontHeight * 0.8 : 13.0, 6.0, std::max(6.0, height * 0.8));
    Font().Use(cairo, size);
    cairo_font_extents_t fontExtents;
    cairo_font_extents(cairo, &fontExtents);
    const double textWidth = Font().TextWidth(now.text, size);
    constexpr double kPadding = 3.0;
    double x = kPadding;
    if (box->style & StyleEditCentre)
        x = (width - textWidth) / 2;
    else if (box->style & StyleEditRight)
        x = width - kPadding - textWidth - 2;
    // Text wider than the box scrolls so that its end (where typing goes on) stays in view.
    if (textWidth > width - 2 * kPadding - 2)
        x = width - kPadding - 2 - textWidth;
    const double baseline = (height + fontExtents.ascent - fontExtents.descent) / 2;
    if (now.selected && !now.text.empty()) {
        cairo_set_source_rgb(cairo, 0.2, 0.45, 0.85);
        cairo_rectangle(cairo, x - 1, baseline - fontExtents.ascent, textWidth + 2,
                        fontExtents.ascent + fontExtents.descent);
        cairo_fill(cairo);
        cairo_set_source_rgb(cairo, 1, 1, 1);
    } else {
        SetColour(cairo, now.foreground);
    }
    cairo_move_to(cairo, x, baseline);
    cairo_show_text(cairo, now.text.c_str());
    if (!now.selected) {
        SetColour(cairo, now.foreground);
        cairo_rectangle(cairo, std::round(x + textWidth) + 1, baseline - fontExtents.ascent, 1,
                        fontExtents.ascent + fontExtents.descent);
        cairo_fill(cairo);
    }
    SetColour(cairo, now.foreground);
    cairo_set_line_width(cairo, 1);
    cairo_rectangle(cairo, 0.5, 0.5, width - 1, height - 1);
    cairo_stroke(cairo);
    canvas.Show(session.connection, session.XOf(box), session.gc, session.screen->root_depth);
}

void X11Backend::UpdateTooltip(Session& session) {
    std::string text;
    for (const auto& window : core::TheState().windows) {
        if (window->className != core::kTooltipClassName || !IsTooltipShown(window.get()))
            continue;
        const WindowHandle owner = GetTooltipOwner(window.get());
        if (SessionOf(owner) == &session)
            text = GetToolText(window.get(), owner);
    }
    if (text == session.tooltipText)
        return;
    session.tooltipText = text;
    if (session.tooltip) {
        xcb_destroy_window(session.connection, session.tooltip);
        session.tooltip = XCB_NONE;
    }
    if (text.empty())
        return;
    const Point at{session.pointerRoot.x + 12, session.pointerRoot.y + 20};
    session.tooltip = session.CreateOwnWindow(
        Rect{at.x, at.y, at.x + TooltipWidth(text), at.y + kTooltipHeight}, true, XCB_EVENT_MASK_EXPOSURE);
    session.SetWindowType(session.tooltip, session.atoms.typeTooltip);
    xcb_map_window(session.connection, session.tooltip);
    DrawTooltip(session);
}

int X11Backend::TooltipWidth(const std::string& text) {
    return static_cast<int>(std::ceil(Font().TextWidth(text, kTooltipTextSize))) + 12;
}

void X11Backend::DrawTooltip(Session& session) {
    const std::string& text = session.tooltipText;
    const int width = TooltipWidth(text);
    Canvas canvas(width, kTooltipHeight);
    cairo_t* cairo = canvas.Cairo();
    SetColour(cairo, 0xFFFFE1);
    cairo_paint(cairo);
    SetColour(cairo, 0x767676);
    cairo_set_line_width(cairo, 1);
    cairo_rectangle(cairo, 0.5, 0.5, width - 1, kTooltipHeight - 1);
    cairo_stroke(cairo);
    SetColour(cairo, 0x000000);
    Font().Use(cairo, kTooltipTextSize);
    cairo_move_to(cairo, 6, 15);
    cairo_show_text(cairo, text.c_str());
    canvas.Show(session.connection, session.tooltip, session.gc, session.screen->root_depth);
}

int X11Backend::TrackPopupMenu(const std::vector<MenuEntry>& entries, Point screen, WindowHandle owner) {
    Session* session = SessionOf(core::Find(owner));
    if (!session || !session->Alive() || entries.empty())
        return -1;
    const int chosen = RunPopupMenu(*session, Font(), entries, session->ToRoot(screen));
    // The menu had the pointer: the press that opened it ends without reaching the editor.
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
        session->connection, xcb_query_pointer(session->connection, session->parent), nullptr);
    core::State& core = core::TheState();
    const uint16_t mask = pointer ? pointer->mask : 0;
    core.keys[KeyLeftButton] = mask & XCB_BUTTON_MASK_1;
    core.keys[KeyMiddleButton] = mask & XCB_BUTTON_MASK_2;
    core.keys[KeyRightButton] = mask & XCB_BUTTON_MASK_3;
    free(pointer);
    // Presses in the menu were the last clicks: the next one in the editor is no double click.
    core.lastPress = core::LastPress{};
    ReleaseCapture();
    return chosen;
}

int X11Backend::ShowMessageBox(WindowHandle owner, const std::string& text, const std::string& caption,
                               int type) {
    Session* session = SessionOf(core::Find(owner));
    if (!session && !sessions.empty())
        session = sessions.front().get();
    if (!session || !session->Alive())
        return type == MessageBoxOk ? AnswerOk : type == MessageBoxYesNo ? AnswerNo : AnswerCancel;
    const int answer = RunMessageBox(*session, Font(), text, caption, type);
    core::TheState().lastPress = core::LastPress{};
    ReleaseCapture();
    return answer;
}

bool X11Backend::ClipboardText(std::u16string& text) {
    constexpr int kWaitMs = 300;
    constexpr uint32_t kMaxWords = 1 << 18; // 1 MB of text
    Session* session = pointerSession ? pointerSession : sessions.empty() ? nullptr : sessions.front().get();
    if (!session || !session->Alive() || session->windows.empty() || !session->atoms.clipboard)
        return false;
    xcb_connection_t* connection = session->connection;
    // The clipboard's owner writes the text into a property of one of our windows and tells us.
    const xcb_window_t requestor = session->windows.begin()->second;
    xcb_convert_selection(connection, requestor, session->atoms.clipboard, session->atoms.utf8,
                          session->atoms.clipboardProperty, XCB_CURRENT_TIME);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    bool answered = false;
    bool converted = false;
    while (!answered && std::chrono::steady_clock::now() < end) {
        xcb_generic_event_t* event = session->WaitForEvent(10);
        if (!event)
            continue;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY && notify->requestor == requestor) {
            answered = true;
            converted = notify->property != XCB_NONE;
            free(event);
        } else {
            session->deferred.push_back(event);
        }
    }
    if (!converted)
        return false;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 1, requestor, session->atoms.clipboardProperty,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxWords),
                               nullptr);
    // Text handed over in pieces (INCR) or in another form is not taken.
    const bool usable = reply && reply->type == session->atoms.utf8 && reply->format == 8;
    if (usable) {
        const auto* bytes = static_cast<const unsigned char*>(xcb_get_property_value(reply));
        text = Utf16FromUtf8(bytes, static_cast<size_t>(xcb_get_property_value_length(reply)));
    }
    free(reply);
    return usable;
}

bool X11Backend::IsNetworkConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return true;
    bool connected = false;
    for (const ifaddrs* entry = list; entry && !connected; entry = entry->ifa_next)
        connected = entry->ifa_addr && (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING) &&
                    !(entry->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return connected;
}

int X11Backend::ShellOpen(const std::string&, const std::string& address) {
    // The address goes to xdg-open as one argument: no shell ever reads it.
    std::string program = "xdg-open";
    std::string argument = address;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    // The browser it starts may outlive the host: it gets none of the host's open files (sockets and ports
    // included) and no signals blocked by the host's GUI thread.
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, "xdg-open", &files, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0)
        return 2; // file not found
    children.push_back(child);
    return 42;
}

void X11Backend::ReapChildren(bool wait) {
    std::erase_if(children, [&](pid_t child) { return waitpid(child, nullptr, wait ? 0 : WNOHANG) != 0; });
}

// Entry points.

xcb_connection_t* Connect(int* screenNumber) {
    constexpr int kAttempts = 5;
    // A server drops a fresh connection at once; an attempt that took long to fail (a network display out of
    // reach) is not made again, or the host's GUI thread would wait that long five times.
    constexpr auto kRetryWithin = std::chrono::milliseconds(250);
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 1;; ++attempt) {
        xcb_connection_t* connection = xcb_connect(nullptr, screenNumber);
        const int error = xcb_connection_has_error(connection);
        if (!error)
            return connection;
        xcb_disconnect(connection);
        // Only a dropped stream is worth another try; no display or a refused setup is final.
        if (error != XCB_CONN_ERROR || attempt == kAttempts ||
            std::chrono::steady_clock::now() - start > kRetryWithin)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

WindowHandle AttachHostWindow(uint32_t parentWindowId, RunLoop& loop) {
    X11Backend* backend = Current();
    if (!backend) {
        InstallBackend(std::make_unique<X11Backend>());
        backend = Current();
    }
    return backend->Attach(parentWindowId, loop);
}

void DetachHostWindow(WindowHandle host) {
    X11Backend* backend = Current();
    if (!backend)
        return;
    for (const auto& session : backend->sessions)
        if (session->host == host) {
            backend->Detach(*session);
            return;
        }
}

uint32_t NativeWindow(WindowHandle window) {
    X11Backend* backend = Current();
    Window* found = core::Find(window);
    Session* session = backend ? backend->SessionOf(found) : nullptr;
    return session ? session->XOf(found) : 0;
}

unsigned ErrorCount() {
    X11Backend* backend = Current();
    return backend ? backend->errors : 0;
}

} // namespace platform::x11
