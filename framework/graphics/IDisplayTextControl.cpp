/*
 * Stores a control's display text, with null taken as empty, and marks it dirty only on a change.
 */
#include "framework/graphics/IDisplayTextControl.h"

#include <cstring>

void IDisplayTextControl::SetDisplayText(const char* text) {
    if (!text) {
        text = "";
    }
    if (std::strcmp(text, mDisplayText.Get()) != 0) {
        SetDirty(false);
        mDisplayText.Set(text);
    }
}
