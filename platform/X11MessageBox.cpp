// Message boxes of the X11 backend: a dialog window of our own, drawn with cairo and the embedded font, shown
// modally over the host window. Enter answers the focused button, Escape and closing the window the
// cancelling one.

#include "platform/Dialogs.h"
#include "platform/X11Keyboard.h"
#include "platform/X11Session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::x11 {

namespace {

constexpr double kFontSize = 14.0;
constexpr int kLineHeight = 20;
constexpr int kWrapWidth = 380;
constexpr int kMargin = 20;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 10;

struct Button {
    const char* label;
    int answer;
    Rect area;
};

std::vector<Button> ButtonsOf(int type) {
    switch (type) {
    case MessageBoxOkCancel:
        return {{"OK", AnswerOk, {}}, {"Cancel", AnswerCancel, {}}};
    case MessageBoxYesNo:
        return {{"Yes", AnswerYes, {}}, {"No", AnswerNo, {}}};
    case MessageBoxYesNoCancel:
        return {{"Yes", AnswerYes, {}}, {"No", AnswerNo, {}}, {"Cancel", AnswerCancel, {}}};
    default:
        return {{"OK", AnswerOk, {}}};
    }
}

// The text broken into lines at its line breaks and, between words, where a line would grow too wide.
std::vector<std::string> WrapText(const EmbeddedFont& font, const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line;
        size_t word = start;
        while (word < end) {
            const size_t space = std::min(text.find(' ', word), end);
            const std::string next = text.substr(word, space - word);
            const std::string joined = line.empty() ? next : line + " " + next;
            if (!line.empty() && font.TextWidth(joined, kFontSize) > kWrapWidth) {
                lines.push_back(line);
                line = next;
            } else {
                line = joined;
            }
            word = space + 1;
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

void SetText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             const std::string& text) {
    if (property)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                            static_cast<uint32_t>(text.size()), text.data());
}

} // namespace

int RunMessageBox(Session& session, const EmbeddedFont& font, const std::string& text,
                  const std::string& caption, int type) {
    xcb_connection_t* connection = session.connection;
    std::vector<Button> buttons = ButtonsOf(type);
    const int cancelAnswer = buttons.size() == 1 ? buttons[0].answer : buttons.back().answer;
    const std::vector<std::string> lines = WrapText(font, text);
    double textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, font.TextWidth(line, kFontSize));
    const int buttonsWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    const int width = std::max({static_cast<int>(std::ceil(textWidth)), buttonsWidth, 240}) + 2 * kMargin;
    const int height =
        kMargin + static_cast<int>(lines.size()) * kLineHeight + kMargin + kButtonHeight + kMargin;
    int left = width - kMargin - buttonsWidth;
    for (Button& button : buttons) {
        button.area = Rect{left, height - kMargin - kButtonHeight, left + kButtonWidth, height - kMargin};
        left += kButtonWidth + kButtonGap;
    }

    // Centred over the host window, kept on the screen.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, session.parent), nullptr);
    const Point centre =
        session.ToRoot(geometry ? Point{geometry->width / 2, geometry->height / 2} : Point{0, 0});
    free(geometry);
    const int x = std::clamp(centre.x - width / 2, 0, std::max(0, session.screen->width_in_pixels - width));
    const int y =
        std::clamp(centre.y - height / 2, 0, std::max(0, session.screen->height_in_pixels - height));
    const xcb_window_t window = session.CreateOwnWindow(
        Rect{x, y, x + width, y + height}, false,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
            XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    SetText(connection, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, caption);
    SetText(connection, window, session.atoms.netName, session.atoms.utf8, caption);
    if (session.atoms.protocols && session.atoms.deleteWindow)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, session.atoms.protocols, XCB_ATOM_ATOM,
                            32, 1, &session.atoms.deleteWindow);
    session.SetWindowType(window, session.atoms.typeDialog);
    // Position given by us, size fixed (WM_NORMAL_HINTS: flags, 4 unused, min, max, ...).
    uint32_t hints[18] = {};
    hints[0] = 1 | 4 | 16 | 32;
    hints[5] = hints[7] = static_cast<uint32_t>(width);
    hints[6] = hints[8] = static_cast<uint32_t>(height);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(connection, window);

    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focusBefore = focus ? focus->focus : XCB_NONE;
    free(focus);

    size_t focused = 0;
    int pressed = -1;
    bool focusTaken = false;
    const auto draw = [&] {
        Canvas canvas(width, height);
        cairo_t* cairo = canvas.Cairo();
        SetColour(cairo, 0xF2F2F2);
        cairo_paint(cairo);
        SetColour(cairo, 0x1E1E1E);
        font.Use(cairo, kFontSize);
        for (size_t i = 0; i < lines.size(); ++i) {
            cairo_move_to(cairo, kMargin, kMargin + 15 + static_cast<double>(i) * kLineHeight);
            cairo_show_text(cairo, lines[i].c_str());
        }
        for (size_t i = 0; i < buttons.size(); ++i) {
            const Rect& r = buttons[i].area;
            SetColour(cairo, static_cast<int>(i) == pressed ? 0xD0D0D0 : 0xFFFFFF);
            cairo_rectangle(cairo, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
            cairo_fill_preserve(cairo);
            SetColour(cairo, i == focused ? 0x3465A4 : 0x8C8C8C);
            cairo_set_line_width(cairo, i == focused ? 2 : 1);
            cairo_stroke(cairo);
            SetColour(cairo, 0x1E1E1E);
            const double labelWidth = font.TextWidth(buttons[i].label, kFontSize);
            cairo_move_to(cairo, r.left + (r.Width() - labelWidth) / 2, r.top + 19);
            cairo_show_text(cairo, buttons[i].label);
        }
        canvas.Show(connection, window, session.gc, session.screen->root_depth);
    };
    const auto buttonAt = [&](int px, int py) {
        for (size_t i = 0; i < buttons.size(); ++i)
            if (buttons[i].area.Contains(px, py))
                return static_cast<int>(i);
        return -1;
    };

    int answer = 0;
    while (answer == 0) {
        if (!session.Alive()) {
            answer = cancelAnswer;
            break;
        }
        xcb_generic_event_t* event = session.WaitForEvent(100);
        if (!event)
            continue;
        switch (event->response_type & 0x7F) {
        case XCB_EXPOSE:
            if (reinterpret_cast<xcb_expose_event_t*>(event)->window != window) {
                session.HandleDuringModal(event);
                break;
            }
            if (!focusTaken) {
                // Viewable now: take the keyboard (the window manager may refuse; then clicks still answer).
                free(xcb_request_check(connection,
                                       xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, window,
                                                                   XCB_CURRENT_TIME)));
                focusTaken = true;
            }
            draw();
            break;
        case XCB_BUTTON_PRESS: {
            const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
            if (press->event == window && press->detail == 1) {
                pressed = buttonAt(press->event_x, press->event_y);
                draw();
            }
            break;
        }
        case XCB_BUTTON_RELEASE: {
            const auto* release = reinterpret_cast<xcb_button_release_event_t*>(event);
            if (release->event == window && release->detail == 1) {
                const int over = buttonAt(release->event_x, release->event_y);
                if (over >= 0 && over == pressed)
                    answer = buttons[over].answer;
                pressed = -1;
                draw();
            }
            break;
        }
        case XCB_KEY_PRESS: {
            const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(session.keySymbols, key->detail, 0);
            switch (VirtualKeyOf(keysym)) {
            case KeyReturn:
            case KeySpace:
                answer = buttons[focused].answer;
                break;
            case KeyEscape:
                answer = cancelAnswer;
                break;
            case KeyTab:
            case KeyRight:
                focused = (focused + 1) % buttons.size();
                draw();
                break;
            case KeyLeft:
                focused = (focused + buttons.size() - 1) % buttons.size();
                draw();
                break;
            default:
                break;
            }
            break;
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->window == window && message->type == session.atoms.protocols &&
                message->data.data32[0] == session.atoms.deleteWindow)
                answer = cancelAnswer;
            break;
        }
        default:
            session.HandleDuringModal(event);
            break;
        }
        free(event);
    }
    xcb_destroy_window(connection, window);
    if (focusTaken)
        free(xcb_request_check(connection,
                               xcb_set_input_focus_checked(
                                   connection, XCB_INPUT_FOCUS_POINTER_ROOT,
                                   focusBefore ? focusBefore : xcb_window_t{XCB_INPUT_FOCUS_POINTER_ROOT},
                                   XCB_CURRENT_TIME)));
    xcb_flush(connection);
    return answer;
}

} // namespace platform::x11
