#pragma once
// Tooltip windows: one text per tool window, shown near the pointer.

#include "platform/Types.h"

#include <string>

namespace platform {

// A popup tooltip window owned by the given window, placed above all others; null on failure.
WindowHandle CreateTooltipWindow(WindowHandle owner);
// Registers the tool window (its whole client area) with the tooltip.
bool AddTool(WindowHandle tooltip, WindowHandle tool);
void SetToolText(WindowHandle tooltip, WindowHandle tool, const char* text);
// Shows or hides the tooltip's text.
void ShowTooltip(WindowHandle tooltip, bool show);
bool IsTooltipShown(WindowHandle tooltip);
std::string GetToolText(WindowHandle tooltip, WindowHandle tool);
// The window that created the tooltip (null when the tooltip is gone).
WindowHandle GetTooltipOwner(WindowHandle tooltip);

} // namespace platform
