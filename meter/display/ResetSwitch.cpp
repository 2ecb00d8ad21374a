#include "meter/display/ResetSwitch.h"

#include "framework/IEffectBase.h"
#include "framework/RecursiveLock.h"
#include "meter/display/DistributionDisplay.h"
#include "meter/display/EditGesture.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/TextReadout.h"
#include "meter/engine/LoudnessAnalyzer.h"
#include "meter/engine/TransportTracker.h"

namespace {

// Redraws after a press; from the sixth on the box is back in its normal colour (five flashes).
constexpr int32_t kRedrawTicks = 7;
constexpr int32_t kFirstNormalTick = 6;

} // namespace

ResetSwitch::ResetSwitch(DistributionDisplay* distribution, TextReadout* momentaryMaximum,
                         TextReadout* shortTermMaximum, TextReadout* truePeakMaximum,
                         TransportTracker* tracker, LoudnessAnalyzer* analyzer, IEffectBase* plug,
                         CairoSurfaceHolder* holder, const IRECT& rect, const IARGB& flashColour,
                         const IARGB& normalColour, double radius)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      distribution(distribution), momentaryMaximum(momentaryMaximum), shortTermMaximum(shortTermMaximum),
      truePeakMaximum(truePeakMaximum), tracker(tracker), analyzer(analyzer), flashColour(flashColour),
      normalColour(normalColour), radius(radius) {
    SetDoubleClickAsMouseDown(true);
}

ResetSwitch::~ResetSwitch() = default;

void ResetSwitch::OnMouseDown(int32_t, int32_t, IMouseState*) {
    pressCounter.store(0, std::memory_order_relaxed);
    {
        // One step for the audio thread: it runs either before or after the whole reset.
        RecursiveLockGuard guard(mPlug ? mPlug->PluginLock() : nullptr);
        if (analyzer) {
            analyzer->Reset();
        }
        if (tracker) {
            tracker->Restart();
        }
        if (distribution) {
            distribution->ClearHistogram();
        }
        for (TextReadout* readout : {momentaryMaximum, shortTermMaximum, truePeakMaximum}) {
            if (readout) {
                readout->ClearHeldMaximum();
                readout->SetDirty(true);
            }
        }
        if (analyzer) {
            analyzer->Reset();
        }
    }
    // Back to the live end of the history: "Tracking - Logger" on, as one edit for the host. Already on, the
    // parameter and the controls bound to it keep their value and nothing is sent.
    if (mPlug && mPlug->ParameterAt(kParamTrackingLogger) && !MeterParameterOn(mPlug, kParamTrackingLogger)) {
        EditGesture edit(mPlug, kParamTrackingLogger);
        SetParameterFromUser(mPlug, kParamTrackingLogger, 1.0);
    }
    SetDirty(true);
}

bool ResetSwitch::IsDirty() {
    if (pressCounter.load(std::memory_order_relaxed) >= kRedrawTicks) {
        return false;
    }
    pressCounter.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool ResetSwitch::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const IRECT& r = mDrawRect;
    FillRoundedRectangle(context, r, PressCounter() >= kFirstNormalTick ? normalColour : flashColour, radius);
    const int32_t d = (r.R - r.L) / 5;
    SetSourceColour(context, IARGB{255, 255, 255, 255});
    cairo_move_to(context, r.L + d, r.T + d);
    cairo_line_to(context, r.R - d, r.B - d);
    cairo_move_to(context, r.R - d, r.T + d);
    cairo_line_to(context, r.L + d, r.B - d);
    cairo_set_line_width(context, 2.0);
    cairo_stroke(context);
    return true;
}
