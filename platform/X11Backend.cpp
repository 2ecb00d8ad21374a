// The X11 backend's sessions and windows: attaching to a host window, the X windows that show the platform's,
// the cursor, the keyboard focus of text-entry boxes, the modal menus and message boxes, and the entry
// points.

#include "platform/X11Backend.h"

#include "platform/X11.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace platform::x11 {

namespace {

// Registered by the constructor and used by Attach. WindowCreated records the first window made
// under this class during Attach as the session's host and gives it no X window of its own.
constexpr const char* kHostClassName = "CorvaneX11Host";
// The pace at which the loop runs an open window's task: the editor's redraw timer runs at 8 ms.
constexpr unsigned kTaskPeriodMs = 8;

// Pointer and paint events for every window; keys and focus only for text-entry boxes, which alone take the
// keyboard: elsewhere keys go on to the host's windows, so that its shortcuts keep working over the editor.
constexpr uint32_t kWindowEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                   XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                   XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                   XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// WindowCreated picks this mask for edit-class windows and kWindowEvents for every other child
// window.
constexpr uint32_t kEditBoxEvents =
    kWindowEvents | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_FOCUS_CHANGE;

// Glyphs of the X cursor font.
constexpr uint16_t kCursorGlyphs[] = {68 /* left_ptr */, 108 /* sb_h_double_arrow */,
                                      116 /* sb_v_double_arrow */, 14 /* bottom_right_corner */};

// Has no behaviour of its own: every message to the host window goes to the default procedure.
intptr_t HostProcedure(WindowHandle window, unsigned message, uintptr_t first, intptr_t second) {
    return DefaultWindowProcedure(window, message, first, second);
}

// Blocks for the server's reply. With only_if_exists 0, the server creates the atom if it is
// missing. A failed request yields XCB_NONE, which callers such as SetWindowType and ClipboardText
// test before use.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

// Uses steady_clock, so changes to the wall clock never make the value jump back.
uint64_t MonotonicMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Yields null when no backend is installed or the installed one is not an X11Backend; the entry
// points below rely on that test.
X11Backend* Current() {
    return dynamic_cast<X11Backend*>(&core::TheBackend());
}

} // namespace

// The class must exist before Attach, which creates the host window from it.
X11Backend::X11Backend() {
    // The host window stands for the host's own: its size is the host's, its pixels are the host's to
    // draw.
    RegisterWindowClass(
        WindowClass{kHostClassName, ClassNoPixels, HostProcedure, nullptr, CursorShape::Arrow});
}

// Shutdown detaches every session and closes its connection before ReapChildren runs, and
// ReapChildren does not wait here.
X11Backend::~X11Backend() {
    Shutdown();
    ReapChildren(false);
}

uint64_t X11Backend::NowMs() {
    return MonotonicMs();
}

// Session.

void Session::Run() {
    // The session that the loop calls drives all sessions through RunAll, which ignores nested
    // calls.
    backend.RunAll();
}

// The host has no entry in windows: it maps to the parent X window the host application gave us. A
// window without an entry yields XCB_NONE, which callers test as 0.
xcb_window_t Session::XOf(const Window* window) const {
    if (window == host)
        return parent;
    const auto found = windows.find(const_cast<Window*>(window));
    return found == windows.end() ? XCB_NONE : found->second;
}

// Linear search over the map. X windows that belong to no core window, such as the parent or the
// tooltip, give nullptr.
Window* Session::CoreOf(xcb_window_t window) const {
    for (const auto& [core, id] : windows)
        if (id == window)
            return core;
    return nullptr;
}

// Translates a point relative to the parent window into root coordinates. For example, a parent at
// root (100, 50) turns (10, 20) into (110, 70). If the reply fails, the point comes back
// unchanged.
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

// Makes a direct child of the root. The values must follow the order of the mask bits: background
// pixel, override-redirect, event mask. Zero sizes are raised to 1 because X rejects windows of
// width or height 0.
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

// Does nothing when _NET_WM_WINDOW_TYPE or the given type could not be interned, since XCB_NONE is
// 0.
void Session::SetWindowType(xcb_window_t window, xcb_atom_t type) {
    if (atoms.windowType && type)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.windowType, XCB_ATOM_ATOM, 32, 1,
                            &type);
}

// While a modal loop runs, only errors, parent resizes, destroyed windows and exposures are
// handled, and every other event is dropped. Masking with 0x7F clears the sent-event bit, and a
// type of 0 marks an error.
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
    // Windows with no pixels yet are skipped, as are edit boxes, whose drawing is DrawEditBox's.
    if (!window || window->surface.empty() || IsEditBox(window))
        return;
    // The exposed area is clipped to the window so the copy never reads past the surface. For
    // example, an exposure at x 90 with width 20 on a 100-wide window becomes 90..100.
    const Rect area =
        Intersect(Rect{expose->x, expose->y, expose->x + expose->width, expose->y + expose->height},
                  Rect{0, 0, window->rect.Width(), window->rect.Height()});
    // The row span is the window's width, since the surface holds one row of that many pixels per
    // line.
    PutPixels(connection, expose->window, gc, screen->root_depth, area, window->surface.data(),
              window->rect.Width(), area.left, area.top);
}

void Session::FollowParent(const xcb_configure_notify_event_t& configure) {
    // The host resized the window it handed over: the pointer is looked for within its new size.
    if (configure.window != parent || !host)
        return;
    // The flag makes WindowResized skip configuring the parent, so a size that came from the host
    // is not sent back to the host's window.
    followingParent = true;
    SetWindowSize(host, configure.width, configure.height);
    followingParent = false;
}

// An id of XCB_NONE makes WindowDestroyed skip xcb_destroy_window for a window the server already
// removed.
void Session::ForgetDestroyed(const xcb_destroy_notify_event_t& destroy) {
    // Gone with a window of the host's: nothing to destroy later.
    for (auto& [window, id] : windows)
        if (id == destroy.window)
            id = XCB_NONE;
}

// Flushes first so pending requests reach the server before any wait. An event already queued is
// returned without polling. Otherwise it waits on the socket for up to timeoutMs and returns null
// on timeout or error. The read after poll may still be null when what arrived was no event.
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
    // Climbs to the top-level window and matches it against each session's host. A window outside
    // every attached host yields null.
    while (window && window->parent)
        window = window->parent;
    if (!window)
        return nullptr;
    for (const auto& session : sessions)
        if (session->host == window)
            return session.get();
    return nullptr;
}

// The count is what ErrorCount reports; every error is also logged to stderr.
void X11Backend::CountError(const xcb_generic_error_t* error) {
    ++errors;
    std::fprintf(stderr, "corvane x11: X error %u (request %u.%u, resource 0x%x)\n", error->error_code,
                 error->major_code, error->minor_code, error->resource_id);
}

WindowHandle X11Backend::Attach(uint32_t parentWindowId, RunLoop& loop) {
    // The session is owned here until it is pushed into sessions, so each early return before that
    // destroys it.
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
    // Searches all screens for the one whose root is the parent's root, because the parent need
    // not be on the screen xcb_connect reported.
    if (geometry) {
        for (auto it = xcb_setup_roots_iterator(xcb_get_setup(session.connection)); it.rem;
             xcb_screen_next(&it))
            if (it.data->root == geometry->root)
                session.screen = it.data;
    }
    // Pixels go to the server as 32-bit words of 24-bit colour.
    if (!geometry || !session.screen || session.screen->root_depth != 24) {
        // The failure path releases the reply and the connection; the Session itself goes with
        // owned.
        free(geometry);
        xcb_disconnect(session.connection);
        return nullptr;
    }
    session.parent = parentWindowId;
    session.fd = xcb_get_file_descriptor(session.connection);
    // Graphics exposures are off so copies with this GC produce no GraphicsExpose or NoExpose
    // events.
    session.gc = xcb_generate_id(session.connection);
    const uint32_t noExposures = 0;
    xcb_create_gc(session.connection, session.gc, session.screen->root, XCB_GC_GRAPHICS_EXPOSURES,
                  &noExposures);
    session.keySymbols = xcb_key_symbols_alloc(session.connection);
    Atoms& atoms = session.atoms;
    // Each atom costs one round trip. One that fails stays XCB_NONE, and the features using it
    // test for that.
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

    // The session must be in sessions before the host is created, because SessionOf finds child
    // windows through this list.
    sessions.push_back(std::move(owned));
    // While attaching is set, WindowCreated records the first window as session.host instead of
    // creating an X window for it.
    attaching = &session;
    WindowHandle host = CreateChildWindow(kHostClassName, "", StyleVisible, 0, 0, geometry->width,
                                          geometry->height, nullptr, nullptr, nullptr);
    attaching = nullptr;
    free(geometry);
    // The loop is cleared again on failure so that Detach does not unregister a session that was
    // never registered.
    session.loop = &loop;
    if (!host || !loop.Register(session, session.fd, kTaskPeriodMs)) {
        session.loop = nullptr;
        // Detach destroys the host if it was created and erases the session, so session is
        // dangling after this call.
        Detach(session);
        return nullptr;
    }
    xcb_flush(session.connection);
    return host;
}

// The loop is unregistered first so Run cannot reach a half-torn session. X resources are freed
// only after the host and its windows are destroyed, while the connection still exists.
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
    // Events set aside during waits such as ClipboardText's are dropped unread.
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
    // After the round trip, every error from earlier requests is in the queue. They are counted
    // here, and all other pending events are discarded.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        if ((event->response_type & 0x7F) == 0)
            CountError(reinterpret_cast<xcb_generic_error_t*>(event));
        free(event);
    }
    xcb_disconnect(connection);
    // Clearing this keeps WarpPointer and ClipboardText from using a freed session.
    if (pointerSession == &session)
        pointerSession = nullptr;
    // Destroys the Session; nothing may touch session after this line.
    std::erase_if(sessions, [&](const auto& s) { return s.get() == &session; });
}

void X11Backend::WindowCreated(WindowHandle window) {
    if (attaching && !attaching->host) {
        attaching->host = window;
        return;
    }
    // Top-level windows other than the host get no X window.
    if (!window->parent)
        return;
    Session* session = SessionOf(window);
    if (!session || !session->Alive())
        return;
    const xcb_window_t parent = session->XOf(window->parent);
    // Fails when the parent has no X window, such as a parent whose creation was skipped.
    if (!parent)
        return;
    const xcb_window_t id = xcb_generate_id(session->connection);
    xcb_colormap_t colormap = session->screen->default_colormap;
    // No background: exposed pixels stay until painted from the window's pixels, without flicker.
    const uint32_t events = IsEditBox(window) ? kEditBoxEvents : kWindowEvents;
    // The values must follow the order of the mask bits: back pixmap, border pixel, bit gravity,
    // event mask, colormap, cursor. North-west bit gravity keeps the contents in place when the
    // window grows or shrinks.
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
    // The window is recorded before mapping so that its first events already resolve through
    // CoreOf.
    session->windows[window] = id;
    if (window->style & StyleVisible)
        xcb_map_window(session->connection, id);
    xcb_flush(session->connection);
}

void X11Backend::WindowDestroyed(WindowHandle window) {
    Session* session = SessionOf(window);
    if (!session)
        return;
    // Focus goes back to its earlier owner before the box's X window disappears.
    if (session->focusedBox == window) {
        session->focusedBox = nullptr;
        EndModal(*session);
    }
    session->editViews.erase(window);
    const auto found = session->windows.find(window);
    // The host has no entry, so destroying it never destroys the parent window the host
    // application owns.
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
    // Clearing drawn makes the next DrawEditBox repaint the box at its new size.
    if (IsEditBox(window))
        session->editViews[window].drawn = false;
    xcb_flush(session->connection);
}

void X11Backend::Present(WindowHandle window, const Rect& area, const uint32_t* pixels, int rowSpan) {
    Session* session = SessionOf(window);
    // The host's pixels belong to the host application and are never drawn.
    if (!session || !session->Alive() || window == session->host)
        return;
    const xcb_window_t id = session->XOf(window);
    if (!id)
        return;
    // For example, an area of (-5, -5, 10, 10) on a 100×100 window is clipped to (0, 0, 10, 10)
    // before the copy.
    const Rect clipped = Intersect(area, Rect{0, 0, window->rect.Width(), window->rect.Height()});
    PutPixels(session->connection, id, session->gc, session->screen->root_depth, clipped, pixels, rowSpan,
              clipped.left, clipped.top);
    xcb_flush(session->connection);
}

void X11Backend::WarpPointer(Point screen) {
    Session* session = pointerSession;
    if (!session || !session->Alive())
        return;
    // The point is taken relative to the parent window of the session recorded in pointerSession.
    // With no such session, nothing moves.
    xcb_warp_pointer(session->connection, XCB_NONE, session->parent, 0, 0, 0, 0,
                     static_cast<int16_t>(screen.x), static_cast<int16_t>(screen.y));
    xcb_flush(session->connection);
}

xcb_cursor_t X11Backend::CursorFor(Session& session) {
    // When the cursor is shown, its shape's value indexes kCursorGlyphs; slot 4 is the hidden
    // cursor. Each slot is created on first use, kept per session and freed in Detach.
    const size_t index = cursorShown ? static_cast<size_t>(cursorShape) : 4;
    xcb_cursor_t& cursor = session.cursors[index];
    if (cursor)
        return cursor;
    xcb_connection_t* connection = session.connection;
    cursor = xcb_generate_id(connection);
    if (index < 4) {
        const xcb_font_t font = xcb_generate_id(connection);
        xcb_open_font(connection, font, 6, "cursor");
        // In the X cursor font, each shape's mask glyph follows it, hence glyph + 1. The
        // foreground is black and the background white.
        xcb_create_glyph_cursor(connection, cursor, font, font, kCursorGlyphs[index],
                                kCursorGlyphs[index] + 1, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
        xcb_close_font(connection, font);
    } else {
        // A one-pixel cursor with a cleared mask hides the pointer (a new pixmap's bits are undefined).
        const xcb_pixmap_t empty = xcb_generate_id(connection);
        // A depth-1 pixmap filled with 0 serves as both source and mask, so no pixel of the cursor
        // is drawn.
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
        // Sets the cursor on every X window of each live session. The parent has no entry, so its
        // cursor is left alone.
        const uint32_t cursor = CursorFor(*session);
        for (const auto& [window, id] : session->windows)
            xcb_change_window_attributes(session->connection, id, XCB_CW_CURSOR, &cursor);
        xcb_flush(session->connection);
    }
}

void X11Backend::RunAll() {
    // Guards against re-entry, since pumping can lead back to Run.
    if (runningAll)
        return;
    runningAll = true;
    PumpMessages();
    for (size_t i = 0; i < sessions.size(); ++i) {
        Session& session = *sessions[i];
        // A dead session is kept in sessions until the binding detaches it; it is only taken off
        // the loop here.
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
    // Focus is settled first so that edit boxes and the tooltip are drawn against the current
    // state.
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
        // With revert-to-parent, focus falls back to the box's parent if the box's window goes
        // away.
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
    // Clearing the saved window keeps a second call from restoring it again. With none saved,
    // focus goes to PointerRoot.
    const xcb_window_t before = session.focusBefore;
    session.focusBefore = XCB_NONE;
    // The window may have gone meanwhile: ask for the error instead of counting it.
    const xcb_void_cookie_t cookie = xcb_set_input_focus_checked(
        session.connection, XCB_INPUT_FOCUS_POINTER_ROOT,
        before ? before : xcb_window_t{XCB_INPUT_FOCUS_POINTER_ROOT}, XCB_CURRENT_TIME);
    // Waiting for the check consumes any error, so CountError never sees it.
    free(xcb_request_check(session.connection, cookie));
}
int X11Backend::TrackPopupMenu(const std::vector<MenuEntry>& entries, Point screen, WindowHandle owner) {
    Session* session = SessionOf(core::Find(owner));
    // Returns -1 without a live session or with no entries.
    if (!session || !session->Alive() || entries.empty())
        return -1;
    // The position is converted to root coordinates because the menu window is a child of the
    // root.
    const int chosen = RunPopupMenu(*session, Font(), entries, session->ToRoot(screen));
    // The menu had the pointer: the press that opened it ends without reaching the editor.
    xcb_query_pointer_reply_t* pointer = xcb_query_pointer_reply(
        session->connection, xcb_query_pointer(session->connection, session->parent), nullptr);
    core::State& core = core::TheState();
    const uint16_t mask = pointer ? pointer->mask : 0;
    // Button state is read back from the server because the releases went to the menu. Mask bits
    // 1, 2 and 3 are the left, middle and right buttons.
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
    // When the owner is not found, the first session shows the box.
    if (!session && !sessions.empty())
        session = sessions.front().get();
    if (!session || !session->Alive())
        return type == MessageBoxOk ? AnswerOk : type == MessageBoxYesNo ? AnswerNo : AnswerCancel;
    const int answer = RunMessageBox(*session, Font(), text, caption, type);
    core::TheState().lastPress = core::LastPress{};
    ReleaseCapture();
    return answer;
}
// Entry points.

xcb_connection_t* Connect(int* screenNumber) {
    constexpr int kAttempts = 5;
    // A server drops a fresh connection at once; an attempt that took long to fail (a network display out of
    // reach) is not made again, or the host's GUI thread would wait that long five times.
    constexpr auto kRetryWithin = std::chrono::milliseconds(250);
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 1;; ++attempt) {
        // xcb_connect always returns a connection object, even a failed one, which is why it is
        // disconnected below.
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
    // Installs an X11Backend on first use, when the installed backend is not one.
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
            // Returns at once because Detach erases the session from the vector being iterated. An
            // unknown host is ignored.
            backend->Detach(*session);
            return;
        }
}

uint32_t NativeWindow(WindowHandle window) {
    X11Backend* backend = Current();
    Window* found = core::Find(window);
    Session* session = backend ? backend->SessionOf(found) : nullptr;
    // For the host this is the parent window's id; for windows without an X window it is 0.
    return session ? session->XOf(found) : 0;
}

unsigned ErrorCount() {
    X11Backend* backend = Current();
    return backend ? backend->errors : 0;
}

} // namespace platform::x11
