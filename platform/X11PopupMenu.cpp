// Popup menus of the X11 backend: our own override-redirect windows, drawn with cairo and the embedded font,
// shown modally with the pointer and keyboard grabbed. Submenus cascade to the right.

#include "platform/X11Keyboard.h"
#include "platform/X11Session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>

namespace platform::x11 {

namespace {

// Sizes are in pixels. An item row is 22 high and a separator row 9. The padding sits above the
// first row and below the last. The 24 pixels left of the text hold the check mark, and the 28
// right of it hold the submenu arrow.
constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr int kPadding = 4;
constexpr int kTextLeft = 24;
constexpr int kTextRight = 28;
constexpr int kMinWidth = 120;
constexpr double kFontSize = 13.0;
// These are the events each menu window asks for. The pointer is grabbed with owner events, so
// presses and motion over our own menu windows still arrive as those windows' events.
constexpr uint32_t kMenuEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                 XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                 XCB_EVENT_MASK_KEY_PRESS;

// Takes the pointer, with our own windows' events reported to them, so that a press anywhere else dismisses
// the menu, and the keyboard. Another client's grab (a drag in the host) may hold the pointer for a moment; a
// menu that cannot get it is not shown, since nothing could dismiss it then. Without the keyboard, clicks
// still work.
bool Grab(xcb_connection_t* connection, xcb_window_t window) {
    // Up to 20 tries, 10 ms apart, so a pointer held by another client is waited on for about 190
    // ms before the menu gives up.
    constexpr int kAttempts = 20;
    bool pointer = false;
    for (int attempt = 0; attempt < kAttempts && !pointer; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
            connection,
            xcb_grab_pointer(connection, 1, window,
                             XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_POINTER_MOTION,
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        // A null reply counts as a failed attempt, and freeing null does nothing.
        pointer = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        free(reply);
    }
    if (!pointer)
        return false;
    // The keyboard grab's status is not checked; its reply is freed either way.
    free(xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    return true;
}

// A command that can be chosen is one that is neither greyed nor disabled. Separators and submenu
// rows never qualify.
bool IsChoosable(const MenuEntry& entry) {
    return entry.kind == MenuEntry::Kind::Command && !(entry.flags & (MenuItemGreyed | MenuItemDisabled));
}

// Rows that may carry the highlight are choosable commands and submenus with at least one entry.
// Draw greys every other non-separator row, and Highlight and Step skip them.
bool IsHighlightable(const MenuEntry& entry) {
    return IsChoosable(entry) ||
           (entry.kind == MenuEntry::Kind::Submenu && entry.submenu && !entry.submenu->empty());
}

// One open menu window. PopupMenu keeps these as a stack, with the root menu first and the deepest
// open submenu last.
struct Level {
    // Not owned. It points at the caller's entries or at a MenuEntry's submenu vector, which must
    // outlive the menu.
    const std::vector<MenuEntry>* entries = nullptr;
    xcb_window_t window = XCB_NONE;
    Rect area; // on the X screen
    // The y of each entry's row relative to the window top, filled by Open; tops[0] is kPadding.
    std::vector<int> tops;
    // Index into entries, or -1 for no highlight.
    int highlighted = -1;

    // Maps a root point to the row under it, separators included. It answers -1 outside the window
    // or in the padding. For a command, a separator and a command, tops are 4, 26 and 35, so y =
    // 30 inside the window finds the separator.
    int ItemAt(Point root) const {
        if (!area.Contains(root.x, root.y))
            return -1;
        const int y = root.y - area.top;
        for (size_t i = 0; i < entries->size(); ++i) {
            const int height =
                (*entries)[i].kind == MenuEntry::Kind::Separator ? kSeparatorHeight : kItemHeight;
            if (y >= tops[i] && y < tops[i] + height)
                return static_cast<int>(i);
        }
        return -1;
    }
};

// Runs one modal menu with cascading submenus. The destructor destroys any windows still open.
class PopupMenu {
public:
    PopupMenu(Session& session, const EmbeddedFont& font) : session_(session), font_(font) {}
    ~PopupMenu() {
        while (!levels_.empty())
            CloseDeepest();
    }

    int Run(const std::vector<MenuEntry>& entries, Point root);

private:
    void Open(const std::vector<MenuEntry>& entries, Point root, int alternativeRight);
    void CloseDeepest() {
        xcb_destroy_window(session_.connection, levels_.back().window);
        levels_.pop_back();
    }
    // Keeps levels 0 to level and closes every deeper one, deepest first.
    void CloseBelow(size_t level) {
        while (levels_.size() > level + 1)
            CloseDeepest();
    }
    void Draw(const Level& level) const;
    void Highlight(size_t level, int item);
    // Opens the highlighted item's submenu of the level.
    void OpenSubmenu(size_t level);
    void Step(int direction);
    // Answers the command id chosen by the key, -2 to go on, -1 to dismiss.
    int HandleKey(const xcb_key_press_event_t* key);
    bool FindAt(Point root, size_t& level, int& item) const;

    Session& session_;
    const EmbeddedFont& font_;
    std::vector<Level> levels_;
};

// Sizes a menu to its entries, places it at root and pushes it as the new deepest level.
// alternativeRight is -1 for the root menu. For a submenu, it is where the menu's right edge goes
// when the menu does not fit to the right.
void PopupMenu::Open(const std::vector<MenuEntry>& entries, Point root, int alternativeRight) {
    Level level;
    level.entries = &entries;
    // The width is the widest text, rounded up, plus both gutters, and at least 120. Three items
    // and a separator give a height of 4 + 22*3 + 9 + 4 = 83.
    int width = kMinWidth;
    int height = kPadding;
    for (const MenuEntry& entry : entries) {
        level.tops.push_back(height);
        height += entry.kind == MenuEntry::Kind::Separator ? kSeparatorHeight : kItemHeight;
        if (entry.kind != MenuEntry::Kind::Separator)
            width = std::max(width, static_cast<int>(std::ceil(font_.TextWidth(entry.text, kFontSize))) +
                                        kTextLeft + kTextRight);
    }
    height += kPadding;
    // Kept on the screen: flipped above the point or to the left of the parent menu when it would not fit.
    const int screenWidth = session_.screen->width_in_pixels;
    const int screenHeight = session_.screen->height_in_pixels;
    int x = root.x;
    int y = root.y;
    // A submenu that overflows the right edge flips to end just inside its parent's left side. The
    // root menu is instead pushed back to end at the screen's right edge.
    if (x + width > screenWidth)
        x = alternativeRight >= 0 ? alternativeRight - width : screenWidth - width;
    // When the menu overflows the bottom, the root menu then ends at the pointer, while a submenu
    // ends at the screen's bottom. On a 768-pixel screen with an 83-pixel menu at y = 700, the
    // root goes to 617 and a submenu to 685. Both are clamped at 0 for a menu taller than the
    // screen.
    if (y + height > screenHeight)
        y = std::max(0, (alternativeRight >= 0 ? screenHeight : root.y) - height);
    // x is clamped after the flip, so a menu wider than the space left still starts on screen.
    x = std::max(0, x);
    level.area = Rect{x, y, x + width, y + height};
    level.window = session_.CreateOwnWindow(level.area, true, kMenuEvents);
    session_.SetWindowType(level.window, session_.atoms.typePopupMenu);
    xcb_map_window(session_.connection, level.window);
    levels_.push_back(level);
    Draw(levels_.back());
}

// Paints the whole level into an offscreen canvas and copies it to the window. Expose, Highlight
// and Open all come through here, so a highlight change redraws every row.
void PopupMenu::Draw(const Level& level) const {
    const int width = level.area.Width();
    const int height = level.area.Height();
    Canvas canvas(width, height);
    cairo_t* cairo = canvas.Cairo();
    PaintPanel(cairo, width, height, 0xF7F7F7, 0x8C8C8C);
    font_.Use(cairo, kFontSize);
    for (size_t i = 0; i < level.entries->size(); ++i) {
        const MenuEntry& entry = (*level.entries)[i];
        const int top = level.tops[i];
        if (entry.kind == MenuEntry::Kind::Separator) {
            SetColour(cairo, 0xD0D0D0);
            // A separator is a one-pixel line across the middle of its 9-pixel row, inset 4 pixels
            // on each side.
            cairo_rectangle(cairo, 4, top + kSeparatorHeight / 2, width - 8, 1);
            cairo_fill(cairo);
            continue;
        }
        const bool highlighted = static_cast<int>(i) == level.highlighted;
        if (highlighted) {
            SetColour(cairo, 0x3465A4);
            cairo_rectangle(cairo, 2, top, width - 4, kItemHeight);
            cairo_fill(cairo);
        }
        // Disabled commands and empty submenus are drawn grey.
        const bool enabled = IsHighlightable(entry);
        const uint32_t ink = !enabled ? 0xA0A0A0 : highlighted ? 0xFFFFFF : 0x1E1E1E;
        SetColour(cairo, ink);
        // The text baseline is 15 pixels below the row top.
        cairo_move_to(cairo, kTextLeft, top + 15);
        cairo_show_text(cairo, entry.text.c_str());
        // The check mark is stroked in the left gutter, in the same ink as the text.
        if (entry.flags & MenuItemChecked) {
            cairo_set_line_width(cairo, 1.8);
            cairo_move_to(cairo, 7, top + 11);
            cairo_line_to(cairo, 10, top + 15);
            cairo_line_to(cairo, 16, top + 6);
            cairo_stroke(cairo);
        }
        // Submenu rows get a filled arrow in the right gutter.
        if (entry.kind == MenuEntry::Kind::Submenu) {
            cairo_move_to(cairo, width - 14, top + 7);
            cairo_line_to(cairo, width - 9, top + 11);
            cairo_line_to(cairo, width - 14, top + 15);
            cairo_close_path(cairo);
            cairo_fill(cairo);
        }
    }
    canvas.Show(session_.connection, level.window, session_.gc, session_.screen->root_depth);
}

// Searches from the deepest level up, because a submenu overlaps its parent by 2 pixels and lies
// above it. It answers true whenever the point is in a menu window; item may then be -1 for
// padding, or a separator's index.
bool PopupMenu::FindAt(Point root, size_t& level, int& item) const {
    for (size_t i = levels_.size(); i-- > 0;)
        if (levels_[i].area.Contains(root.x, root.y)) {
            level = i;
            item = levels_[i].ItemAt(root);
            return true;
        }
    return false;
}

// A row that cannot be highlighted clears the level's highlight instead. Any change closes the
// submenus below the level, so a submenu stays open only while its own row is highlighted. An
// unchanged highlight returns at once, so repeated motion causes no redraw.
void PopupMenu::Highlight(size_t level, int item) {
    Level& target = levels_[level];
    if (item >= 0 && !IsHighlightable((*target.entries)[item]))
        item = -1;
    if (target.highlighted == item)
        return;
    CloseBelow(level);
    levels_[level].highlighted = item;
    Draw(levels_[level]);
}

void PopupMenu::OpenSubmenu(size_t level) {
    const Level& from = levels_[level];
    if (from.highlighted < 0)
        return;
    const MenuEntry& entry = (*from.entries)[from.highlighted];
    if (entry.kind != MenuEntry::Kind::Submenu || !entry.submenu || entry.submenu->empty())
        return;
    // Motion calls this on every move over the row. Without this check, the submenu window would
    // be destroyed and recreated each time.
    if (levels_.size() > level + 1 && levels_[level + 1].entries == entry.submenu)
        return; // open already
    CloseBelow(level);
    const Level& parent = levels_[level];
    // The submenu's first row lines up with the parent's highlighted row, because its top sits
    // kPadding above that row. It starts 2 pixels inside the parent's right edge. If it flips
    // left, its right edge lands 2 pixels inside the parent's left edge.
    Open(*entry.submenu,
         Point{parent.area.right - 2, parent.area.top + parent.tops[parent.highlighted] - kPadding},
         parent.area.left + 2);
}

// Moves the deepest level's highlight cyclically, skipping rows that cannot be highlighted. With
// nothing highlighted, down starts at the first row and up at the last. From row 0 of 3, up gives
// (0 - 1 + 3) % 3 = 2. It makes at most count tries, so a level with nothing highlightable, or
// with no entries, keeps its highlight.
void PopupMenu::Step(int direction) {
    Level& level = levels_.back();
    const int count = static_cast<int>(level.entries->size());
    int item = level.highlighted;
    for (int tries = 0; tries < count; ++tries) {
        item = item < 0 ? (direction > 0 ? 0 : count - 1) : (item + direction + count) % count;
        if (IsHighlightable((*level.entries)[item])) {
            Highlight(levels_.size() - 1, item);
            return;
        }
    }
}

int PopupMenu::HandleKey(const xcb_key_press_event_t* key) {
    // Column 0 of the keycode gives the keysym without modifiers.
    const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(session_.keySymbols, key->detail, 0);
    switch (VirtualKeyOf(keysym)) {
    // Escape and Left close only the deepest submenu. On the root menu alone, Escape dismisses and
    // Left does nothing.
    case KeyEscape:
        if (levels_.size() == 1)
            return -1;
        CloseDeepest();
        return -2;
    case KeyLeft:
        if (levels_.size() > 1)
            CloseDeepest();
        return -2;
    case KeyUp:
        Step(-1);
        return -2;
    case KeyDown:
        Step(1);
        return -2;
    // Opens the highlighted submenu. If the deepest level then has no highlight, its first
    // highlightable row gets it; with no submenu to open, that level is the current menu.
    case KeyRight:
        OpenSubmenu(levels_.size() - 1);
        if (levels_.back().highlighted < 0)
            Step(1);
        return -2;
    case KeyReturn:
    case KeySpace: {
        const Level& level = levels_.back();
        if (level.highlighted < 0)
            return -2;
        const MenuEntry& entry = (*level.entries)[level.highlighted];
        // Any other highlighted row is a non-empty submenu. It is opened, and the deepest level
        // steps forward once, which highlights the first highlightable row of a just-opened
        // submenu.
        if (IsChoosable(entry))
            return entry.id;
        OpenSubmenu(levels_.size() - 1);
        Step(1);
        return -2;
    }
    default:
        return -2;
    }
}

// Answers the chosen command's id, or -1 when the menu was dismissed, could not take the pointer
// or lost its connection. Inside the loop, -2 means the menu goes on.
int PopupMenu::Run(const std::vector<MenuEntry>& entries, Point root) {
    xcb_connection_t* connection = session_.connection;
    Open(entries, root, -1);
    const xcb_window_t first = levels_.front().window;
    // Without the pointer grab, no click elsewhere could dismiss the menu, so it is closed at
    // once.
    if (!Grab(connection, first)) {
        while (!levels_.empty())
            CloseDeepest();
        xcb_flush(connection);
        return -1;
    }
    int answer = -2;
    while (answer == -2) {
        // This is checked on every pass. WaitForEvent returns null after at most 100 ms, so a
        // broken connection is noticed within about that time.
        if (!session_.Alive()) {
            answer = -1;
            break;
        }
        xcb_generic_event_t* event = session_.WaitForEvent(100);
        if (!event)
            continue;
        // The top bit marks events sent by another client; clearing it lets them be handled like
        // the server's own.
        const uint8_t type = event->response_type & 0x7F;
        size_t level = 0;
        int item = -1;
        // Hovering over a row highlights it and opens its submenu straight away. A separator
        // clears the level's highlight, while padding and points outside every menu change
        // nothing.
        if (type == XCB_MOTION_NOTIFY) {
            const auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(event);
            if (FindAt(Point{motion->root_x, motion->root_y}, level, item) && item >= 0) {
                Highlight(level, item);
                OpenSubmenu(level);
            }
        } else if (type == XCB_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<xcb_button_press_event_t*>(event);
            // Only a press outside every menu dismisses. A press inside chooses nothing, so the
            // choice comes with the release, and press, drag, release works.
            if (!FindAt(Point{press->root_x, press->root_y}, level, item))
                answer = -1;
        } else if (type == XCB_BUTTON_RELEASE) {
            const auto* release = reinterpret_cast<xcb_button_release_event_t*>(event);
            // A release anywhere else, including outside every menu, keeps the menu open.
            if (FindAt(Point{release->root_x, release->root_y}, level, item) && item >= 0 &&
                IsChoosable((*levels_[level].entries)[item]))
                answer = (*levels_[level].entries)[item].id;
        } else if (type == XCB_KEY_PRESS) {
            answer = HandleKey(reinterpret_cast<xcb_key_press_event_t*>(event));
        } else if (type == XCB_EXPOSE) {
            // An exposed menu window is redrawn whole; exposures of other windows go to the
            // session.
            const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
            const auto own = std::find_if(levels_.begin(), levels_.end(),
                                          [&](const Level& l) { return l.window == expose->window; });
            if (own != levels_.end())
                Draw(*own);
            else
                session_.HandleDuringModal(event);
        } else {
            session_.HandleDuringModal(event);
        }
        free(event);
    }
    // The grabs are released before the windows are destroyed. The flush sends these requests now,
    // since no further event wait follows.
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    while (!levels_.empty())
        CloseDeepest();
    xcb_flush(connection);
    return answer;
}

} // namespace

// A fresh PopupMenu for each call, so nothing is kept between menus.
int RunPopupMenu(Session& session, const EmbeddedFont& font, const std::vector<MenuEntry>& entries,
                 Point root) {
    PopupMenu menu(session, font);
    return menu.Run(entries, root);
}

} // namespace platform::x11
