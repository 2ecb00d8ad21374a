#pragma once
// Operations of the built-in edit class (kEditClassName): a text-entry box. Its window procedure takes
// MsgChar (printable characters insert, backspace deletes), MsgKeyDown and focus; the text and font belong to
// the box.

#include "platform/Types.h"
#include "platform/Window.h"

#include <cstddef>
#include <string>

namespace platform {

std::string GetEditText(WindowHandle edit);
void SetEditFont(WindowHandle edit, FontHandle font);
// Most characters the box accepts.
void SetEditLimit(WindowHandle edit, size_t limit);
void SelectAllEditText(WindowHandle edit);
// Whether the whole text is selected (typing replaces it), and the box's font (null: none set).
bool IsEditTextSelected(WindowHandle edit);
FontHandle GetEditFont(WindowHandle edit);
// Asks the parent for colours (MsgEditColour) and answers them.
EditColours QueryEditColours(WindowHandle edit);

} // namespace platform
