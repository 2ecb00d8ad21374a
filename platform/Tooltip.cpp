/*
 * Keeps tooltip state in a TooltipData attached as the extra of a transparent popup window of the
 * tooltip class. Every call looks that data up from the handle, so a destroyed tooltip, or a
 * window of another kind, answers null, false or empty. Tools are kept per window handle with
 * their text. The shown state is only a flag; nothing here draws or places the tooltip.
 */
#include "platform/Tooltip.h"

#include "platform/WindowData.h"

#include <map>

namespace platform {

namespace {

struct TooltipData : WindowExtra {
    WindowHandle owner = nullptr;
    std::map<WindowHandle, std::string> tools;
    bool shown = false;
};

TooltipData* DataOf(WindowHandle tooltip) {
    Window* window = core::Find(tooltip);
    // The cast yields null for windows whose extra is of another type.
    return window ? dynamic_cast<TooltipData*>(window->extra.get()) : nullptr;
}

} // namespace

namespace core {
intptr_t TooltipProcedure(WindowHandle window, unsigned message, uintptr_t first, intptr_t second) {
    return DefaultWindowProcedure(window, message, first, second);
}
} // namespace core

WindowHandle CreateTooltipWindow(WindowHandle owner) {
    if (!IsWindow(owner))
        return nullptr;
    // The popup is zero-sized and has no parent. The owner is only recorded, so destroying the
    // owner does not destroy the tooltip.
    WindowHandle tooltip =
        CreateChildWindow(core::kTooltipClassName, "", StylePopup, 0, 0, 0, 0, nullptr, nullptr, nullptr);
    // When creation failed, no data is attached and null is returned.
    if (Window* window = core::Find(tooltip)) {
        // Transparent windows are skipped by pointer hit-testing, so the tooltip never takes mouse
        // messages from the tools under it.
        window->transparent = true;
        auto data = std::make_unique<TooltipData>();
        data->owner = owner;
        window->extra = std::move(data);
    }
    return tooltip;
}

bool AddTool(WindowHandle tooltip, WindowHandle tool) {
    TooltipData* data = DataOf(tooltip);
    if (!data || !IsWindow(tool))
        return false;
    // operator[] adds the tool with empty text, and keeps the text of a tool added before.
    data->tools[tool];
    return true;
}

void SetToolText(WindowHandle tooltip, WindowHandle tool, const char* text) {
    TooltipData* data = DataOf(tooltip);
    // Text is stored only for tools already added; other windows are ignored.
    if (data && data->tools.contains(tool))
        data->tools[tool] = text ? text : "";
}

void ShowTooltip(WindowHandle tooltip, bool show) {
    if (TooltipData* data = DataOf(tooltip))
        data->shown = show;
}

bool IsTooltipShown(WindowHandle tooltip) {
    TooltipData* data = DataOf(tooltip);
    return data && data->shown;
}

WindowHandle GetTooltipOwner(WindowHandle tooltip) {
    TooltipData* data = DataOf(tooltip);
    return data ? data->owner : nullptr;
}

std::string GetToolText(WindowHandle tooltip, WindowHandle tool) {
    TooltipData* data = DataOf(tooltip);
    if (!data)
        return {};
    const auto found = data->tools.find(tool);
    return found == data->tools.end() ? std::string() : found->second;
}

} // namespace platform
