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

// WrapText, Layout and Draw all measure and draw at this size, so line widths and the dialog width
// agree.
constexpr double kFontSize = 14.0;
// Vertical distance between lines; Draw puts the first baseline at kMargin + 15.
constexpr int kLineHeight = 20;
// Lines are broken between words past this width; a single word that is wider still stays whole on
// its own line.
constexpr int kWrapWidth = 380;
constexpr int kMargin = 20;
constexpr int kButtonWidth = 84;
constexpr int kButtonHeight = 28;
constexpr int kButtonGap = 10;

// The area starts empty and is filled in by Layout.
struct Button {
    const char* label;
    int answer;
    Rect area;
};

// With several buttons, the last one gives the cancel answer; any type not listed gets one OK
// button.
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
    // The outer loop handles one newline-separated piece at a time. Because the condition uses <=,
    // a trailing newline adds a final empty line and empty text gives one empty line; "a\n"
    // becomes "a" and "".
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string line;
        size_t word = start;
        while (word < end) {
            // Consecutive spaces produce empty words, which are joined as extra spaces.
            const size_t space = std::min(text.find(' ', word), end);
            const std::string next = text.substr(word, space - word);
            const std::string joined = line.empty() ? next : line + " " + next;
            // A break happens only when the line already has text, so a single word is never
            // pushed onto a line of its own as an empty line first.
            if (!line.empty() && font.TextWidth(joined, kFontSize) > kWrapWidth) {
                lines.push_back(line);
                line = next;
            } else {
                line = joined;
            }
            word = space + 1;
        }
        lines.push_back(line);
        // Once end reaches text.size(), start passes the size and the loop ends.
        start = end + 1;
    }
    return lines;
}

void SetText(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             const std::string& text) {
    // A zero atom means the property is not available, and nothing is set.
    if (property)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                            static_cast<uint32_t>(text.size()), text.data());
}

// One message box from opening to its answer: laid out from the text and the buttons, shown over the host
// window, and driven by the session's events until a button, a key or the window manager answers.
class MessageBoxDialog {
public:
    // Members are initialised in declaration order, and buttons_ is declared before cancelAnswer_,
    // so the cancel answer can read the buttons. Layout runs here so that Open has the size it
    // needs.
    MessageBoxDialog(Session& session, const EmbeddedFont& font, const std::string& text, int type)
        : session_(session), connection_(session.connection), font_(font), buttons_(ButtonsOf(type)),
          cancelAnswer_(buttons_.size() == 1 ? buttons_[0].answer : buttons_.back().answer),
          lines_(WrapText(font, text)) {
        Layout();
    }

    void Open(const std::string& caption);
    // Handles one event; the answer, or 0 while there is none.
    int Handle(xcb_generic_event_t* event);
    int CancelAnswer() const { return cancelAnswer_; }
    // Destroys the window and gives the keyboard back to where it was.
    void Close();

private:
    void Layout();
    void Draw();
    int ButtonAt(int x, int y) const;
    int HandleKey(const xcb_key_press_event_t* key);

    Session& session_;
    xcb_connection_t* connection_;
    const EmbeddedFont& font_;
    std::vector<Button> buttons_;
    int cancelAnswer_;
    std::vector<std::string> lines_;
    int width_ = 0;
    int height_ = 0;
    xcb_window_t window_ = XCB_NONE;
    xcb_window_t focusBefore_ = XCB_NONE;
    // Keyboard focus starts on the first button.
    size_t focused_ = 0;
    // Index of the button under a left-button press, or -1 when there is none.
    int pressed_ = -1;
    // Set on the first Expose of the dialog; Close restores the earlier focus only when it is set.
    bool focusTaken_ = false;
};

// The size from the widest line and the button row, the buttons right-aligned at the bottom.
void MessageBoxDialog::Layout() {
    double textWidth = 0;
    for (const std::string& line : lines_)
        textWidth = std::max(textWidth, font_.TextWidth(line, kFontSize));
    const int buttonsWidth = static_cast<int>(buttons_.size()) * (kButtonWidth + kButtonGap) - kButtonGap;
    width_ = std::max({static_cast<int>(std::ceil(textWidth)), buttonsWidth, 240}) + 2 * kMargin;
    height_ = kMargin + static_cast<int>(lines_.size()) * kLineHeight + kMargin + kButtonHeight + kMargin;
    int left = width_ - kMargin - buttonsWidth;
    for (Button& button : buttons_) {
        button.area = Rect{left, height_ - kMargin - kButtonHeight, left + kButtonWidth, height_ - kMargin};
        left += kButtonWidth + kButtonGap;
    }
}

// A dialog window of fixed size, centred over the host window and kept on the screen.
void MessageBoxDialog::Open(const std::string& caption) {
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, session_.parent), nullptr);
    // Without a geometry reply, the parent's origin (0, 0) is converted to root coordinates
    // instead of its centre.
    const Point centre =
        session_.ToRoot(geometry ? Point{geometry->width / 2, geometry->height / 2} : Point{0, 0});
    free(geometry);
    // The dialog is clamped to the screen; the max with 0 keeps the upper bound from falling below
    // 0 when the dialog is wider or taller than the screen.
    const int x = std::clamp(centre.x - width_ / 2, 0, std::max(0, session_.screen->width_in_pixels - width_));
    const int y =
        std::clamp(centre.y - height_ / 2, 0, std::max(0, session_.screen->height_in_pixels - height_));
    window_ = session_.CreateOwnWindow(Rect{x, y, x + width_, y + height_}, false,
                                       XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                           XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_KEY_PRESS |
                                           XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    // The caption is set twice: as a STRING in WM_NAME and as UTF-8 in the netName property.
    SetText(connection_, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, caption);
    SetText(connection_, window_, session_.atoms.netName, session_.atoms.utf8, caption);
    // With WM_DELETE_WINDOW listed in the protocols, closing the dialog arrives as a client
    // message, which Handle turns into the cancel answer.
    if (session_.atoms.protocols && session_.atoms.deleteWindow)
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, session_.atoms.protocols, XCB_ATOM_ATOM,
                            32, 1, &session_.atoms.deleteWindow);
    session_.SetWindowType(window_, session_.atoms.typeDialog);
    // Position given by us, size fixed (WM_NORMAL_HINTS: flags, 4 unused, min, max, ...).
    uint32_t hints[18] = {};
    hints[0] = 1 | 4 | 16 | 32;
    // Putting the width in slots 5 and 7 and the height in 6 and 8 makes the minimum equal the
    // maximum.
    hints[5] = hints[7] = static_cast<uint32_t>(width_);
    hints[6] = hints[8] = static_cast<uint32_t>(height_);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(connection_, window_);

    // The focus is read before the dialog takes it, which happens at its first Expose, so Close
    // can give it back.
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    focusBefore_ = focus ? focus->focus : XCB_NONE;
    free(focus);
}

void MessageBoxDialog::Draw() {
    // Every call repaints the whole dialog from scratch.
    Canvas canvas(width_, height_);
    cairo_t* cairo = canvas.Cairo();
    SetColour(cairo, 0xF2F2F2);
    cairo_paint(cairo);
    SetColour(cairo, 0x1E1E1E);
    font_.Use(cairo, kFontSize);
    for (size_t i = 0; i < lines_.size(); ++i) {
        // Baselines fall at 35, 55, 75, and so on.
        cairo_move_to(cairo, kMargin, kMargin + 15 + static_cast<double>(i) * kLineHeight);
        cairo_show_text(cairo, lines_[i].c_str());
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const Rect& r = buttons_[i].area;
        // The pressed button gets a darker fill, and the focused one a thicker blue frame.
        SetColour(cairo, static_cast<int>(i) == pressed_ ? 0xD0D0D0 : 0xFFFFFF);
        cairo_rectangle(cairo, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
        cairo_fill_preserve(cairo);
        SetColour(cairo, i == focused_ ? 0x3465A4 : 0x8C8C8C);
        cairo_set_line_width(cairo, i == focused_ ? 2 : 1);
        cairo_stroke(cairo);
        SetColour(cairo, 0x1E1E1E);
        const double labelWidth = font_.TextWidth(buttons_[i].label, kFontSize);
        // The label is centred horizontally, with its baseline 19 pixels into the 28-pixel button.
        cairo_move_to(cairo, r.left + (r.Width() - labelWidth) / 2, r.top + 19);
        cairo_show_text(cairo, buttons_[i].label);
    }
    canvas.Show(connection_, window_, session_.gc, session_.screen->root_depth);
}

int MessageBoxDialog::ButtonAt(int x, int y) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i].area.Contains(x, y))
            return static_cast<int>(i);
    return -1;
}

// Enter and space answer the focused button, Escape cancels, Tab and the arrows move the focus.
int MessageBoxDialog::HandleKey(const xcb_key_press_event_t* key) {
    // Column 0 is used, so Shift makes no difference to these keys.
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(session_.keySymbols, key->detail, 0);
    switch (VirtualKeyOf(keysym)) {
    case KeyReturn:
    case KeySpace:
        return buttons_[focused_].answer;
    case KeyEscape:
        return cancelAnswer_;
    case KeyTab:
    case KeyRight:
        // The index wraps around. With three buttons, Right from 2 goes to 0; Left from 0 is (0 +
        // 3 − 1) % 3 = 2, and adding the size first keeps the unsigned value from underflowing.
        focused_ = (focused_ + 1) % buttons_.size();
        Draw();
        return 0;
    case KeyLeft:
        focused_ = (focused_ + buttons_.size() - 1) % buttons_.size();
        Draw();
        return 0;
    default:
        return 0;
    }
}

// Only a nonzero return is an answer. Exposes and other events for other windows go to
// HandleDuringModal, so the host windows keep working while the dialog waits.
int MessageBoxDialog::Handle(xcb_generic_event_t* event) {
    switch (event->response_type & 0x7F) {
    case XCB_EXPOSE:
        if (reinterpret_cast<xcb_expose_event_t*>(event)->window != window_) {
            session_.HandleDuringModal(event);
            return 0;
        }
        if (!focusTaken_) {
            // Viewable now: take the keyboard (the window manager may refuse; then clicks still answer).
            free(xcb_request_check(connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT,
                                                                            window_, XCB_CURRENT_TIME)));
            focusTaken_ = true;
        }
        Draw();
        return 0;
    case XCB_BUTTON_PRESS: {
        const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
        // Only the left button counts; pressing it records and highlights the button under the
        // pointer.
        if (press->event == window_ && press->detail == 1) {
            pressed_ = ButtonAt(press->event_x, press->event_y);
            Draw();
        }
        return 0;
    }
    case XCB_BUTTON_RELEASE: {
        const auto* release = reinterpret_cast<xcb_button_release_event_t*>(event);
        int answer = 0;
        if (release->event == window_ && release->detail == 1) {
            const int over = ButtonAt(release->event_x, release->event_y);
            // A click answers only when it is released over the same button it was pressed on;
            // releasing elsewhere just clears the highlight.
            if (over >= 0 && over == pressed_)
                answer = buttons_[over].answer;
            pressed_ = -1;
            Draw();
        }
        return answer;
    }
    case XCB_KEY_PRESS:
        // Key presses are not checked against window_.
        return HandleKey(reinterpret_cast<xcb_key_press_event_t*>(event));
    case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        // A WM_DELETE_WINDOW message for the dialog gives the cancel answer.
        if (message->window == window_ && message->type == session_.atoms.protocols &&
            message->data.data32[0] == session_.atoms.deleteWindow)
            return cancelAnswer_;
        return 0;
    }
    default:
        session_.HandleDuringModal(event);
        return 0;
    }
}

void MessageBoxDialog::Close() {
    // When the focus was taken, it goes back to the window that held it before, or to the pointer
    // root when none was recorded. The flush sends these requests before the caller goes on.
    xcb_destroy_window(connection_, window_);
    if (focusTaken_)
        free(xcb_request_check(connection_,
                               xcb_set_input_focus_checked(
                                   connection_, XCB_INPUT_FOCUS_POINTER_ROOT,
                                   focusBefore_ ? focusBefore_ : xcb_window_t{XCB_INPUT_FOCUS_POINTER_ROOT},
                                   XCB_CURRENT_TIME)));
    xcb_flush(connection_);
}

} // namespace

// Blocks until an answer arrives. Events are waited for with WaitForEvent(100), so the loop comes
// round even without events and notices a dead session, which gives the cancel answer.
int RunMessageBox(Session& session, const EmbeddedFont& font, const std::string& text,
                  const std::string& caption, int type) {
    MessageBoxDialog dialog(session, font, text, type);
    dialog.Open(caption);
    int answer = 0;
    while (answer == 0) {
        if (!session.Alive()) {
            answer = dialog.CancelAnswer();
            break;
        }
        xcb_generic_event_t* event = session.WaitForEvent(100);
        if (!event)
            continue;
        answer = dialog.Handle(event);
        free(event);
    }
    dialog.Close();
    return answer;
}

} // namespace platform::x11
