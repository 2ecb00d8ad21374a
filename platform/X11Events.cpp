// Event translation of the X11 backend: X events of a session's windows as the platform's pointer, key,
// paint and size input.

#include "platform/X11Backend.h"

#include "platform/Input.h"

#include <algorithm>
#include <cstdlib>

namespace platform::x11 {

namespace {

// Where the pointer is said to be once it left every window of ours.
constexpr Point kNowhere{-32000, -32000};
constexpr int kWheelNotch = 120;

} // namespace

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

} // namespace platform::x11
