/*
 * Provides switch controls bound to parameters. ToggleSwitch flips its parameter on a press as one
 * edit gesture, and each subclass only draws its own look for the on and off states.
 * SettingsBackground draws the settings panel's box with a close mark; while Settings is on, a
 * press inside the mark turns it off.
 */
#include "meter/display/Switches.h"

#include "framework/IEffectBase.h"
#include "framework/graphics/IGraphics.h"
#include "meter/display/EditGesture.h"

#include <cmath>
#include <numbers>

namespace {

constexpr IARGB kOpaqueWhite{255, 255, 255, 255};

} // namespace

ToggleSwitch::ToggleSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect, int32_t paramIdx)
    : IControl(plug, rect, paramIdx, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect) {
    SetDoubleClickAsMouseDown(true);
    SetSendsOwnEdits(true);
}

ToggleSwitch::~ToggleSwitch() = default;

void ToggleSwitch::OnMouseDown(int32_t, int32_t, IMouseState*) {
    // The gesture object spans the value change, so the host sees a single edit.
    EditGesture edit(mPlug, mParamIdx);
    // The new value is the opposite of the current state: 0 when on, 1 when off.
    SetParameterFromUser(mPlug, mParamIdx, IsOn() ? 0.0 : 1.0);
    // Hands the value over even when the bound controls' loop already did.
    SetDirty(true);
}

DisplaySwitch::DisplaySwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                             int32_t paramIdx, const char* label, const IARGB& textColour,
                             const IARGB& onColour, const IARGB& offColour, double radius, int32_t fontSize)
    : ToggleSwitch(plug, holder, rect, paramIdx), corvane_cairo_text(holder), fontSize(fontSize),
      label(label), textColour(textColour), onColour(onColour), offColour(offColour), radius(radius) {}

bool DisplaySwitch::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (scope) {
        // The label is centred both ways over the box, which is filled in the on or the off
        // colour.
        FillRoundedRectangle(context, mDrawRect, IsOn() ? onColour : offColour, radius);
        DrawText(context, label, fontSize, textColour, mDrawRect, kTextCentre, kTextMiddle);
    }
    return true;
}

TrackingSwitch::TrackingSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                               const IARGB& onColour, const IARGB& offColour)
    : ToggleSwitch(plug, holder, rect, kParamTrackingLogger), onColour(onColour), offColour(offColour) {}

bool TrackingSwitch::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const IRECT& r = mDrawRect;
    // g, a tenth of the width, is the margin around the glyph: 30 px wide gives 3.
    const int32_t g = (r.R - r.L) / 10;
    SetSourceColour(context, IsOn() ? onColour : offColour);
    cairo_new_sub_path(context);
    // A triangle pointing right, from the left margin to the middle of the right margin.
    cairo_move_to(context, r.L + g, r.T + g);
    cairo_line_to(context, r.L + g, r.B - g);
    cairo_line_to(context, r.R - g, r.T + (r.B - r.T) / 2);
    cairo_close_path(context);
    cairo_fill(context);
    // A vertical 2 px bar 1 px left of the triangle's tip, from the top margin to the bottom
    // margin.
    cairo_move_to(context, r.R - 1 - g, r.T + g);
    cairo_line_to(context, r.R - 1 - g, r.B - g);
    cairo_set_line_width(context, 2.0);
    cairo_stroke(context);
    return true;
}

AutoResetSwitch::AutoResetSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                                 const IARGB& activeColour, const IARGB& inactiveColour, double radius)
    : ToggleSwitch(plug, holder, rect, kParamAutoReset), corvane_cairo_text(holder),
      activeColour(activeColour), inactiveColour(inactiveColour), radius(radius) {}

bool AutoResetSwitch::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (scope) {
        const IRECT& r = mDrawRect;
        FillRoundedRectangle(context, r, IsOn() ? activeColour : inactiveColour, radius);
        // The text rect is raised by 2 px for the letter.
        DrawText(context, "A", fontSize, kOpaqueWhite, IRECT{r.L, r.T - 2, r.R, r.B - 2}, kTextCentre,
                 kTextMiddle);
    }
    return true;
}

PlayPauseSwitch::PlayPauseSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                                 const IARGB& activeColour, const IARGB& inactiveColour, double radius)
    : ToggleSwitch(plug, holder, rect, kParamPause), corvane_cairo_text(holder), activeColour(activeColour),
      inactiveColour(inactiveColour), radius(radius) {}

bool PlayPauseSwitch::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const IRECT& r = mDrawRect;
    const bool paused = IsOn();
    // Paused (parameter on) fills the box with the inactive colour; playing fills it with the
    // active one.
    FillRoundedRectangle(context, r, paused ? inactiveColour : activeColour, radius);
    SetSourceColour(context, kOpaqueWhite);
    // d, a fifth of the width, is the margin for both glyphs.
    const int32_t d = (r.R - r.L) / 5;
    // While not paused, a play triangle is drawn, shifted 1 px to the right.
    if (!paused) {
        cairo_new_sub_path(context);
        cairo_move_to(context, r.L + d + 1, r.T + d);
        cairo_line_to(context, r.L + d + 1, r.B - d);
        cairo_line_to(context, r.R - d + 1, r.T + (r.B - r.T) / 2);
        cairo_close_path(context);
        cairo_fill(context);
        return true;
    }
    // Paused: two 2 px bars at one third and two thirds of the width.
    const int32_t x1 = r.L + (r.R - r.L) / 3;
    const int32_t x2 = r.R - (r.R - r.L) / 3;
    cairo_move_to(context, x1, r.T + d);
    cairo_line_to(context, x1, r.B - d);
    cairo_move_to(context, x2, r.T + d);
    cairo_line_to(context, x2, r.B - d);
    cairo_set_line_width(context, 2.0);
    cairo_stroke(context);
    return true;
}

SettingsSwitch::SettingsSwitch(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                               const IARGB& colour)
    : ToggleSwitch(plug, holder, rect, kParamSettings), colour(colour) {}

bool SettingsSwitch::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const IRECT& r = mDrawRect;
    constexpr double pi = std::numbers::pi;
    const double cx = r.L + (r.R - r.L) / 2;
    const double cy = r.T + (r.B - r.T) / 2;
    const double outer = (r.R - r.L) / 2;
    // Radii of the tooth roots and of the hole: a width of 37 gives 18.5 outer, 13.7 inner and 10
    // for the hole.
    const double inner = (r.R - r.L) / 2.7;
    const double hole = (r.R - r.L) / 3.7;
    const auto lineTo = [&](double radius, double angle) {
        cairo_line_to(context, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    };
    SetSourceColour(context, colour);
    // The outline starts on the outer radius at pi/28.
    cairo_move_to(context, cx + outer * std::cos(pi / 28), cy + outer * std::sin(pi / 28));
    // Fourteen steps of pi/7 go once round; odd steps drop from the outer to the inner radius and
    // even steps climb back, giving seven teeth with outer edges pi/14 wide.
    for (int32_t k = 1; k <= 14; ++k) {
        const double a = k * pi / 7;
        if (k % 2 == 1) {
            lineTo(outer, a - pi / 28);
            lineTo(inner, a + 3 * pi / 140);
        } else {
            lineTo(inner, a - 3 * pi / 140);
            lineTo(outer, a + pi / 28);
        }
    }
    cairo_close_path(context);
    cairo_new_sub_path(context);
    // The even-odd rule leaves the circle as a hole inside the gear.
    cairo_set_fill_rule(context, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_arc(context, cx, cy, hole, 0, 2 * pi);
    cairo_fill(context);
    return true;
}

RelativeLoudnessScaleSwitch::RelativeLoudnessScaleSwitch(IEffectBase* plug, CairoSurfaceHolder* holder,
                                                         const IRECT& rect, const IARGB& onTrackColour,
                                                         const IARGB& offTrackColour,
                                                         const IARGB& onKnobColour,
                                                         const IARGB& offKnobColour)
    : ToggleSwitch(plug, holder, rect, kParamRelativeScale), onTrackColour(onTrackColour),
      offTrackColour(offTrackColour), onKnobColour(onKnobColour), offKnobColour(offKnobColour) {}

bool RelativeLoudnessScaleSwitch::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const IRECT& r = mDrawRect;
    const bool on = IsOn();
    const double h = r.B - r.T;
    // e, h / 5.5, insets the track by 2e at the sides and by e at top and bottom; the track's ends
    // are rounded with radius m / 2.
    const double e = h / 5.5;
    const double m = h - 2 * e;
    SetSourceColour(context, on ? onTrackColour : offTrackColour);
    RoundedRectanglePath(context, r.L + 2 * e, r.T + e, (r.R - r.L) - 4 * e, m, m / 2);
    cairo_fill(context);
    SetSourceColour(context, on ? onKnobColour : offKnobColour);
    // The knob, a circle of diameter h, touches the right end when on and the left end when off.
    const double knobX = on ? r.R - h / 2 : r.L + h / 2;
    cairo_new_sub_path(context);
    cairo_arc(context, knobX, r.T + h / 2, h / 2, 0, 2 * std::numbers::pi);
    cairo_fill(context);
    return true;
}

SettingsBackground::SettingsBackground(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                                       const IARGB& colour, double radius)
    : IControl(plug, rect, kParamSettings, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect),
      corvane_cairo_text(holder), colour(colour), radius(radius) {
    // Only the close mark changes anything, and it sends its own edit.
    SetSendsOwnEdits(true);
    SetDoubleClickAsMouseDown(true);
}

SettingsBackground::~SettingsBackground() = default;

void SettingsBackground::OnMouseDown(int32_t x, int32_t y, IMouseState*) {
    // A press counts only while the panel is shown, its value is on and the press lies inside the
    // close mark; closeMarkRect is set only by Draw.
    if (IsHidden() || GetValue() < 0.5 || !closeMarkRect.Contains(x, y)) {
        return;
    }
    EditGesture edit(mPlug, mParamIdx);
    // Turns Settings off as one edit.
    SetParameterFromUser(mPlug, mParamIdx, 0.0);
    SetDirty(true);
}

bool SettingsBackground::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const IRECT& r = mDrawRect;
    FillRoundedRectangle(context, r, colour, radius);
    // A 15 px square, 10 px in from the top right corner; the cross is drawn along its two
    // diagonals.
    closeMarkRect = {r.R - 25, r.T + 10, r.R - 10, r.T + 25};
    SetSourceColour(context, kOpaqueWhite);
    cairo_move_to(context, r.R - 25, r.T + 25);
    cairo_line_to(context, r.R - 10, r.T + 10);
    cairo_move_to(context, r.R - 25, r.T + 10);
    cairo_line_to(context, r.R - 10, r.T + 25);
    cairo_set_line_width(context, 2.0);
    cairo_stroke(context);
    return true;
}
