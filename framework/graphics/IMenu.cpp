/*
 * Items are created on the heap and handed to the menu's pointer list, which owns them. When
 * numbering is on, the shown text puts the item's one-based number before its text in the chosen
 * width.
 */
#include "framework/graphics/IMenu.h"

IMenuItem::IMenuItem(const char* itemText, int32_t itemFlags) : flags(itemFlags) {
    text.Set(itemText);
}

IMenuItem* IMenu::AddItem(const char* text, int32_t flags) {
    auto* item = new IMenuItem(text, flags);
    const int32_t countBefore = mItems.Count();
    mItems.Add(item);
    // If the list did not grow, the new item is deleted and null returned, so every item handed
    // out is owned by the menu.
    if (mItems.Count() == countBefore) {
        delete item;
        return nullptr;
    }
    return item;
}

void IMenu::FormatItemText(int32_t index, GrowableString& out) const {
    const IMenuItem* item = GetItem(index);
    if (!item) {
        out.Set("");
        return;
    }
    // Room for the widest number an int32 gives, the separator and the text.
    const int32_t maxLen = item->text.Length() + 16;
    // For example, index 4 with kPrefixTwoDigits gives "05: text". kPrefixOneDigit never pads, and
    // a number of 12 still prints as "12".
    const int32_t number = index + 1;
    switch (prefixStyle) {
    case kPrefixOneDigit:
        out.SetFormatted(maxLen, "%1d: %s", number, item->text.Get());
        break;
    case kPrefixTwoDigits:
        out.SetFormatted(maxLen, "%02d: %s", number, item->text.Get());
        break;
    case kPrefixThreeDigits:
        out.SetFormatted(maxLen, "%03d: %s", number, item->text.Get());
        break;
    default:
        out.Set(item->text.Get());
        break;
    }
}
