#pragma once

#include "framework/GrowableString.h"
#include "framework/graphics/IControl.h"

// A control that shows a text; a linked control hands it its parameter's display text or name.
class IDisplayTextControl : public IControl {
public:
    using IControl::IControl;

    // Stores the text and marks the control dirty, only when it differs from the current one.
    void SetDisplayText(const char* text);
    const char* GetDisplayText() const { return mDisplayText.Get(); }

protected:
    GrowableString mDisplayText;
};
