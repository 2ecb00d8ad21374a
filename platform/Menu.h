#pragma once
// Popup menus: built item by item, shown modally, the choice posted to the owner as MsgCommand.

#include "platform/Types.h"

#include <string>
#include <vector>

namespace platform {

enum MenuItemFlags : unsigned {
    MenuItemGreyed = 0x01,
    MenuItemDisabled = 0x02,
    MenuItemChecked = 0x08,
};

MenuHandle CreatePopupMenu();
// Destroys the menu and the submenus appended to it.
void DestroyMenu(MenuHandle menu);
bool AppendMenuCommand(MenuHandle menu, int id, const char* text, unsigned flags);
bool AppendMenuSeparator(MenuHandle menu);
// The menu takes ownership of the submenu.
bool AppendSubmenu(MenuHandle menu, MenuHandle submenu, const char* text);

// What a shown menu holds, for the backend that presents it.
struct MenuEntry {
    enum class Kind { Command, Separator, Submenu } kind = Kind::Command;
    int id = -1;
    std::string text;
    unsigned flags = 0;
    const std::vector<MenuEntry>* submenu = nullptr;
};
const std::vector<MenuEntry>& MenuEntries(MenuHandle menu);

// Shows the menu at a screen position until the user chose or dismissed it; a chosen command arrives as a
// posted MsgCommand (notification code 0) for the owner. False when the menu could not be shown.
bool TrackPopupMenu(MenuHandle menu, Point screen, WindowHandle owner);

} // namespace platform
