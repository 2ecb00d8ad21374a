/*
 * Keeps one measurement in atomics: SetReadoutValue writes them, and Draw reads them, formats the
 * value with its unit and paints it centred inside a DrawScope. A click clears the held maximum
 * and restarts a ripple from the click point. Because IsDirty always returns true, the ripple
 * grows and fades by one step on each editor redraw.
 */
#include "meter/display/TextReadout.h"

#include "meter/display/MeterParameters.h"

#include <numbers>

namespace {

// Values at or below the absolute gate show as "-".
constexpr double kLowestShown = -70.0;
constexpr int32_t kRippleStep = 10;
constexpr int32_t kRippleMaximumRadius = 280;
constexpr IARGB kWarningColour{255, 255, 0, 0};

} // namespace

TextReadout::TextReadout(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                         const IARGB& colour, double fontSize, bool isLoudness,
                         const std::atomic<bool>* unitIsLK, const std::atomic<int32_t>* targetLevel,
                         bool holdMaximum, bool isRange)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      targetLevel(targetLevel), isRange(isRange), unitIsLK(unitIsLK), isLoudness(isLoudness),
      fontSize(fontSize), holdMaximum(holdMaximum), colour(colour) {
    // A double click counts as another press, so it also clears the maximum and restarts the
    // ripple.
    SetDoubleClickAsMouseDown(true);
}

TextReadout::~TextReadout() = default;

void TextReadout::SetReadoutValue(double measurement) {
    if (!holdMaximum) {
        value.store(measurement, std::memory_order_relaxed);
    } else {
        // A compare-and-swap, so that a clear between reading and writing the maximum is taken into
        // account instead of being overwritten with the old maximum.
        double held = heldMaximum.load(std::memory_order_relaxed);
        double largest;
        do {
            // A failed exchange reloads held, so the retry compares against the latest maximum,
            // which is kNoValue after a clear.
            largest = measurement < held ? held : measurement;
        } while (!heldMaximum.compare_exchange_weak(held, largest, std::memory_order_relaxed));
        value.store(largest, std::memory_order_relaxed);
    }
    SetDirty(true);
}

void TextReadout::ClearHeldMaximum() {
    heldMaximum.store(kNoValue, std::memory_order_relaxed);
}

void TextReadout::OnMouseDown(int32_t x, int32_t y, IMouseState*) {
    clickX = x;
    clickY = y;
    ClearHeldMaximum();
    rippleRadius = 0;
    // A non-zero alpha starts the ripple again; Draw then overwrites it with the fading colour.
    rippleColour.A = 255;
    SetDirty(true);
}

void TextReadout::OnMouseUp(int32_t, int32_t, IMouseState*) {
    SetDirty(true);
}

bool TextReadout::IsDirty() {
    return true;
}

void TextReadout::FormatText(double shown, bool relative) {
    // kNoValue (-100) also falls here, so a read-out with no value shows "-".
    if (shown <= kLowestShown) {
        text.Set("-");
        return;
    }
    // A relative loudness subtracts the target level: -20.0 with a target of -23 shows 3.0 LU. A
    // range is already a difference and is left as it is.
    if (relative && isLoudness && !isRange) {
        shown -= targetLevel->load(std::memory_order_relaxed);
    }
    text.SetFormatted(20, "%0.1f", shown);
    if (!isLoudness) {
        text.Append(" dB");
        return;
    }
    const bool lk = unitIsLK->load(std::memory_order_relaxed);
    if (relative || isRange) {
        text.Append(lk ? " LK" : " LU");
    } else {
        text.Append(lk ? " LKFS" : " LUFS");
    }
}

bool TextReadout::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    const double shown = ReadoutValue();
    FormatText(shown, MeterParameterOn(mPlug, kParamRelativeScale));
    if (!scope) {
        return true;
    }

    if (holdMaximum && rippleColour.A > 0) {
        if (rippleRadius < kRippleMaximumRadius) {
            rippleRadius += kRippleStep;
        }
        // The alpha fades as the ripple grows. At radius 30 it is 65, and from radius 230 it is 0,
        // which stops the ripple at the next draw.
        int32_t a = 75 - rippleRadius / 3;
        if (a < 0) {
            a = 0;
        }
        rippleColour = IARGB{a, 240, 240, 240};
        cairo_set_source_rgba(context, 240.0 / 256, 240.0 / 256, 240.0 / 256, a / 256.0);
        cairo_new_sub_path(context);
        cairo_arc(context, clickX, clickY, rippleRadius, 0, 2 * std::numbers::pi);
        cairo_fill(context);
    }

    IARGB textColour = colour;
    // Only true-peak read-outs turn red, once the value reaches the threshold parameter.
    if (!isLoudness && shown >= MeterParameterValue(mPlug, kParamTruePeakThreshold)) {
        textColour = kWarningColour;
    }
    DrawText(context, text.Get(), fontSize, textColour, mDrawRect, kTextCentre, kTextMiddle);
    return true;
}
