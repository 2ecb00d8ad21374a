#pragma once

#include "framework/GrowableString.h"
#include "framework/PointerList.h"

#include <cstdint>

class IMenu;

// One entry of a popup menu. The submenu is not owned.
struct IMenuItem {
    enum Flags : int32_t { kGreyed = 1, kDisabled = 2, kChecked = 4, kSeparator = 8 };

    IMenuItem(const char* itemText, int32_t itemFlags);

    GrowableString text;
    IMenu* submenu = nullptr;
    int32_t flags = 0;
};

// A popup menu, built on the stack by the code that shows it. Owns its items, not their submenus.
class IMenu {
public:
    // How the shown texts are numbered; the number counts the menu's items from 1.
    enum PrefixStyle : int32_t {
        kNoPrefix = 0,
        kPrefixOneDigit = 1,
        kPrefixTwoDigits = 2,
        kPrefixThreeDigits = 3
    };

    // The item list deletes the items from the last to the first when the menu goes.
    IMenu() = default;

    // Appends an item holding a copy of the text; null when the list cannot grow.
    IMenuItem* AddItem(const char* text, int32_t flags = 0);

    int32_t NItems() const { return mItems.Count(); }
    IMenuItem* GetItem(int32_t index) const { return mItems.Get(index); }

    // The text shown for item `index`: its number and the text when numbering is on, else the text alone.
    void FormatItemText(int32_t index, GrowableString& out) const;

    int32_t prefixStyle = kNoPrefix;
    // -1 until a popup chose an item; then its index within the menu (or submenu) that holds it.
    int32_t chosenItem = -1;

private:
    PointerList<IMenuItem> mItems;
};
