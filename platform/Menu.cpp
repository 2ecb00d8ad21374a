/*
 * Keeps popup menus as heap objects built entry by entry. A submenu appended to a menu is owned by
 * it, and the submenu's entry points at the submenu's own entry list, so the backend can walk the
 * whole tree from the top-level MenuEntries. TrackPopupMenu hands the top-level entries to the
 * backend and turns a chosen id into a posted MsgCommand.
 */
#include "platform/Menu.h"

#include "platform/Window.h"
#include "platform/WindowData.h"

#include <memory>

namespace platform {

// Submenus are held by unique_ptr, so deleting a menu deletes its whole subtree; their addresses
// stay fixed, which keeps each Submenu entry's pointer to their entries valid.
struct Menu {
    std::vector<MenuEntry> entries;
    std::vector<std::unique_ptr<Menu>> submenus;
};

MenuHandle CreatePopupMenu() {
    return new Menu;
}

void DestroyMenu(MenuHandle menu) {
    delete menu;
}

bool AppendMenuCommand(MenuHandle menu, int id, const char* text, unsigned flags) {
    if (!menu)
        return false;
    menu->entries.push_back({MenuEntry::Kind::Command, id, text ? text : "", flags, nullptr});
    return true;
}

bool AppendMenuSeparator(MenuHandle menu) {
    if (!menu)
        return false;
    menu->entries.push_back({MenuEntry::Kind::Separator, -1, "", 0, nullptr});
    return true;
}

bool AppendSubmenu(MenuHandle menu, MenuHandle submenu, const char* text) {
    // A menu appended to itself would own itself.
    if (!menu || !submenu || submenu == menu)
        return false;
    menu->submenus.emplace_back(submenu);
    menu->entries.push_back({MenuEntry::Kind::Submenu, -1, text ? text : "", 0, &submenu->entries});
    return true;
}

const std::vector<MenuEntry>& MenuEntries(MenuHandle menu) {
    return menu->entries;
}

bool TrackPopupMenu(MenuHandle menu, Point screen, WindowHandle owner) {
    if (!menu || !IsWindow(owner))
        return false;
    const int chosen = core::TheBackend().TrackPopupMenu(menu->entries, screen, owner);
    // A negative answer means the menu was dismissed, so nothing is posted.
    if (chosen >= 0)
        PostMessage(owner, MsgCommand, PackCommand(chosen, 0), 0);
    return true;
}

} // namespace platform
