/*
 * Turns a click into a parameter value and the value back into a button label. A click builds a
 * popup menu from the selector's item table and shows it at the click point. The chosen index is
 * then mapped to that item's value, which is set from the user inside an edit gesture. Draw fills
 * a rounded box and writes the short name of the item whose value equals the parameter's current
 * value. The three tables below bind each selector to its choices.
 */
#include "meter/display/MenuSelectors.h"

#include "framework/IEffectBase.h"
#include "framework/IParameter.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IMenu.h"
#include "meter/display/EditGesture.h"

#include <cmath>

namespace {

constexpr SelectorItem kChannelConfigurations[] = {
    {"Mono", 0, "Mono"},       {"Stereo", 1, "Stereo"},     {"5.1 DTS", 2, "5.1 DTS"},
    {"5.1 ITU", 3, "5.1 ITU"}, {"5.1 Film", 4, "5.1 Film"},
};

constexpr SelectorItem kStandards[] = {
    {"ITU-R BS.1770-4", 0, "BS.1770"}, {"EBU R128", 1, "EBU R128"}, {"EBU R128 S1", 2, "EBU S1"},
    {"ATSC A/85", 3, "ATSC"},          {"OP-59", 4, "OP-59"},       {"ARIB TR-B32", 5, "ARIB"},
    {"AGCOM 219/09/CSP", 6, "AGCOM"},
};

// Values start at 1, so a parameter value of 0 matches no item and Draw leaves the label as it
// was.
constexpr SelectorItem kHistoryModes[] = {
    {"Elapsed", 1, "Elapsed"},
    {"Time Code", 2, "Time Code"},
    {"System Time", 3, "System"},
};

} // namespace

MenuSelector::MenuSelector(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                           MeterParameter parameter, std::span<const SelectorItem> items, bool notifyRechoice,
                           const IARGB& textColour, const IARGB& boxColour, double fontSize)
    : IControl(plug, rect, parameter, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect),
      corvane_cairo_text(holder), fontSize(fontSize), textColour(textColour), boxColour(boxColour),
      items(items), notifyRechoice(notifyRechoice) {
    // The menu decides what is sent; a second click soon after a choice opens the menu again.
    SetSendsOwnEdits(true);
    SetDoubleClickAsMouseDown(true);
}

MenuSelector::~MenuSelector() = default;

void MenuSelector::OnMouseDown(int32_t x, int32_t y, IMouseState*) {
    IGraphics* editor = mPlug ? mPlug->Editor() : nullptr;
    IParameter* parameter = mPlug ? mPlug->ParameterAt(mParamIdx) : nullptr;
    if (!editor || !parameter) {
        return;
    }
    IMenu menu;
    for (const SelectorItem& item : items) {
        menu.AddItem(item.menuText);
    }
    IRECT at{x, y, x, y};
    // Only a choice returns this menu; a dismissed menu returns something else and the click does
    // nothing.
    const IMenu* chosen = editor->ShowPopupMenu(menu, &at);
    // Guards the index before it is used on the span, so an out-of-range choice is ignored instead
    // of reading past the table.
    if (chosen != &menu || menu.chosenItem < 0 || menu.chosenItem >= static_cast<int32_t>(items.size())) {
        return;
    }
    const double value = items[static_cast<size_t>(menu.chosenItem)].value;
    const double normalized = parameter->NormalizeValue(value);
    // Compares in normalized units against both the parameter and this control's own value, so a
    // change either one has not yet seen still counts.
    const bool changes = parameter->NormalizedValue() != normalized || GetValue() != normalized;
    if (!changes && !notifyRechoice) {
        return;
    }
    // The gesture's scope runs to the end of the function, so the set below falls inside it.
    EditGesture edit(mPlug, mParamIdx);
    SetParameterFromUser(mPlug, mParamIdx, value);
    // Re-choosing the current value leaves it unchanged, so the control is marked dirty
    // explicitly.
    if (notifyRechoice) {
        SetDirty(true);
    }
}

bool MenuSelector::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    FillRoundedRectangle(context, mDrawRect, boxColour, 5.0);

    const double value = mPlug->ParameterAt(mParamIdx)->Value();
    // Truncates toward zero, so a stored value such as 2.0 matches the item with value 2.
    currentValue = static_cast<int32_t>(value);
    for (const SelectorItem& item : items) {
        // The first item with a matching value supplies the label.
        if (item.value == currentValue) {
            label.Set(item.buttonText);
            break;
        }
    }
    DrawText(context, label.Get(), fontSize, textColour, mDrawRect, kTextCentre, kTextMiddle);
    return true;
}

// Only this selector passes true for notifyRechoice.
ChannelConfigurationSelector::ChannelConfigurationSelector(IEffectBase* plug, CairoSurfaceHolder* holder,
                                                           const IRECT& rect, const IARGB& textColour,
                                                           const IARGB& boxColour, double fontSize)
    : MenuSelector(plug, holder, rect, kParamChannelConfiguration, kChannelConfigurations, true, textColour,
                   boxColour, fontSize) {}

StandardSelector::StandardSelector(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                                   const IARGB& textColour, const IARGB& boxColour, double fontSize)
    : MenuSelector(plug, holder, rect, kParamLoudnessStandard, kStandards, false, textColour, boxColour,
                   fontSize) {}

HistoryMode::HistoryMode(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                         const IARGB& textColour, const IARGB& boxColour, double fontSize)
    : MenuSelector(plug, holder, rect, kParamHistoryMode, kHistoryModes, false, textColour, boxColour,
                   fontSize) {}
