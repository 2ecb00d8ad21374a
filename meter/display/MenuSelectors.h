#pragma once

#include "framework/GrowableString.h"
#include "framework/graphics/IControl.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <cstdint>
#include <span>

// One choice of a selector: the text in its menu, the parameter value it sets and the button's short name
// for that value.
struct SelectorItem {
    const char* menuText;
    int32_t value;
    const char* buttonText;
};

// A rounded button that shows a short name of its parameter's value; a click opens the full list at the
// click point and the chosen item becomes the parameter's value. A dismissed menu changes and sends nothing.
// A quick second click opens the menu again (it never restores the parameter's default).
class MenuSelector : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    ~MenuSelector() override;

    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    bool Draw(IGraphics* graphics) override;

    std::span<const SelectorItem> Items() const { return items; }
    const char* Label() const { return label.Get(); }

    int32_t currentValue = 0;
    double fontSize;
    IARGB textColour;
    IARGB boxColour;

protected:
    // notifyRechoice: choosing the current value again still hands it to the plug-in.
    MenuSelector(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, MeterParameter parameter,
                 std::span<const SelectorItem> items, bool notifyRechoice, const IARGB& textColour,
                 const IARGB& boxColour, double fontSize);

private:
    std::span<const SelectorItem> items;
    bool notifyRechoice;
    GrowableString label;
};

// Parameter 13 "Channel Configuration"; a choice of the current layout is handed to the plug-in again.
class ChannelConfigurationSelector : public MenuSelector {
public:
    ChannelConfigurationSelector(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                                 const IARGB& textColour, const IARGB& boxColour, double fontSize);
};

// Parameter 15 "Loudness Standard".
class StandardSelector : public MenuSelector {
public:
    StandardSelector(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                     const IARGB& textColour, const IARGB& boxColour, double fontSize);
};

// Parameter 10 "History Mode": Elapsed, Time Code or System Time (values 1 to 3).
class HistoryMode : public MenuSelector {
public:
    HistoryMode(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& textColour,
                const IARGB& boxColour, double fontSize);
};
