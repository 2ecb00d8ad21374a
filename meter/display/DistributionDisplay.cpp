/*
 * Keeps a short-term loudness histogram in 100 atomic bins and draws it as a smoothed two-colour
 * silhouette. The audio thread calls UpdateHistogramRun, which counts each new history step once
 * and marks the control dirty when the redraw counter allows; SetSampleRate sets that counter's
 * period. ClearHistogram and SetBin write bins directly. Draw reads the scale parameters, picks
 * the bins the view spans, resamples them to one value per pixel row, then fills and strokes them
 * clipped above and below the split level.
 */
#include "meter/display/DistributionDisplay.h"

#include "meter/display/MeterParameters.h"
#include "meter/display/RedrawCounter.h"
#include "meter/display/ResampleArray.h"
#include "meter/engine/SlotHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Bins per LU.
constexpr double kBinsPerLU = static_cast<double>(DistributionDisplay::binCount / 100);
// The silhouette's fill alpha.
constexpr double kFillAlpha = 100.0 / 255.0;

} // namespace

DistributionDisplay::DistributionDisplay(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                                         const IARGB& colour1, const IARGB& aboveSplitColour,
                                         const IARGB& belowSplitColour, const IARGB& colour4)
    : IControl(plug, rect, -1, IBlend{0, 1.0f}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
      colour1(colour1), aboveSplitColour(aboveSplitColour), belowSplitColour(belowSplitColour),
      colour4(colour4) {}

DistributionDisplay::~DistributionDisplay() = default;

// With kBinsPerLU at 1, -23.4 gives position 46.6 and bin 46, and -70.5 gives -0.5 and bin 0. -71
// (position -1) and 30 (position 100) give -1.
int32_t DistributionDisplay::BinOf(double loudness) {
    // Tested as a double first: NaN, huge values and anything at or below -71 fall outside. Truncation toward
    // zero puts the values between -71 and -70 in bin 0 as well.
    const double position = (loudness + 70.0) * kBinsPerLU;
    if (!(position > -1.0 && position < binCount)) {
        return -1;
    }
    return static_cast<int32_t>(position);
}

void DistributionDisplay::AddToBin(int32_t bin, double count) {
    if (bin >= 0) {
        bins[static_cast<size_t>(bin)].fetch_add(count, std::memory_order_relaxed);
    }
}

void DistributionDisplay::UpdateHistogramRun(int64_t slotStep, int64_t slot, const SlotHistory& history,
                                             bool slotExisted, double replacedValue, int64_t calls) {
    if (calls <= 0) {
        return;
    }
    // Only the first call of a step counts; later calls with the same step only advance the redraw
    // counter. countedSlotStep starts at 0, so a step of 0 counts nothing.
    if (slotStep != countedSlotStep) {
        countedSlotStep = slotStep;
        if (slotExisted) {
            // The old value leaves its bin before the new one enters, so a slot rewritten by the
            // next step moves its count instead of adding one.
            AddToBin(BinOf(replacedValue), -1.0);
        }
        if (slot >= 0 && slot < history.Size()) {
            AddToBin(BinOf(history.At(slot).shortTerm), 1.0);
        }
    }
    if (AdvanceRedrawCounter(redrawCounter, RedrawPeriod(), calls)) {
        SetDirty(false);
    }
}

void DistributionDisplay::ClearHistogram() {
    for (std::atomic<double>& bin : bins) {
        bin.store(0.0, std::memory_order_relaxed);
    }
}

void DistributionDisplay::SetBin(int32_t index, double count) {
    if (index >= 0 && index < binCount) {
        bins[static_cast<size_t>(index)].store(count, std::memory_order_relaxed);
    }
}

void DistributionDisplay::SetSampleRate(double sampleRate) {
    // One period is 10 ms of samples: 48000 Hz gives 480, and 44100 Hz gives 441.
    const double period = std::trunc(sampleRate / 100.0);
    // Below 100 Hz (or a rate that is no number) there is no 10 ms of samples.
    const double held = std::clamp(std::isnan(period) ? 0.0 : period, 0.0,
                                   static_cast<double>(std::numeric_limits<int32_t>::max()));
    redrawPeriod.store(static_cast<int32_t>(held), std::memory_order_relaxed);
}

bool DistributionDisplay::Draw(IGraphics* graphics) {
    DrawScope scope(*this, graphics, mDrawRect);
    if (!scope) {
        return true;
    }
    const MeterScaleSettings scale = ReadMeterScaleSettings(mPlug);
    offset = scale.offset;
    split = scale.split;
    zoom = scale.zoom;

    const double L = mDrawRect.L;
    const double T = mDrawRect.T;
    const double R = mDrawRect.R;
    const double B = mDrawRect.B;
    const int32_t height = mDrawRect.B - mDrawRect.T;

    // Settings for DrawArrayPath: the index runs from the bottom edge (y1 = B) to the top (y2 =
    // T), and values run between x1 = R - 1 and x2 = L + 1.
    vertical = true;
    autoRange = true;
    rangeFromZero = true;
    symmetricRange = false;
    y1 = B;
    y2 = T;
    x1 = R - 1;
    x2 = L + 1;

    // Distance of the split level below the top edge.
    const double splitHeight = (B - T) * (1.0 / zoom) * -1.0 * (split - offset);

    // Bins first … first + count - 1 span the height from the bottom to the top; those outside the 100 read
    // as empty, so a view reaching below -70 never reads before the array.
    const auto first = static_cast<int32_t>((offset - zoom + 70.0) * kBinsPerLU);
    // Offset 0 and zoom 60 give first 10 and count 70 - 11 = 59, which is bins 10 to 68. Offset
    // -10 and zoom 80 give first -20, whose negative bins read as zero. The clamp keeps count
    // within visible.
    const auto count =
        std::clamp(static_cast<int32_t>((offset + 70.0) * kBinsPerLU - (first + 1)), 0, 2 * binCount);
    std::array<double, 2 * binCount> visible{};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t bin = first + i;
        // A count that a clear met in the middle of an update never shows below zero.
        visible[static_cast<size_t>(i)] = bin >= 0 && bin < binCount ? std::max(0.0, Bin(bin)) : 0.0;
    }

    // At 300 pixels of height, 59 bins are drop-sampled into 60 coarse values and then
    // interpolated up to 300, which smooths the bin steps.
    coarseCurve.assign(static_cast<size_t>(std::max(height / 5, 0)), 0.0);
    fineCurve.assign(static_cast<size_t>(std::max(height, 0)), 0.0);
    const auto coarseLength = static_cast<int32_t>(coarseCurve.size());
    const auto fineLength = static_cast<int32_t>(fineCurve.size());
    ResampleArray(visible.data(), coarseCurve.data(), count, coarseLength, InterpolationKind::DropSample,
                  ResampleMode::Average);
    ResampleArray(coarseCurve.data(), fineCurve.data(), coarseLength, fineLength,
                  InterpolationKind::Parabolic2x4p2oZ, ResampleMode::Interpolate);
    if (fineLength <= 0) {
        return true;
    }

    cairo_new_path(context);
    DrawArrayPath(context, fineCurve.data(), fineLength, fineLength);
    // The open curve is copied for the stroke before ClosePathToBase turns it into the filled
    // area. Both copies are destroyed at the end.
    cairo_path_t* curve = cairo_copy_path(context);
    ClosePathToBase(context);
    cairo_path_t* area = cairo_copy_path(context);

    // Each band clips to its own rows. SetClip follows because cairo_clip only narrows the clip,
    // and without it the second band would come out empty.
    const auto fillPart = [&](double top, double partHeight, const IARGB& colour) {
        cairo_new_path(context);
        cairo_rectangle(context, L, top, R - L, partHeight);
        cairo_clip(context);
        SetSourceColour(context, colour, kFillAlpha);
        FillPath(context, area);
        SetClip(context);
        cairo_new_path(context);
    };
    const auto strokePart = [&](double top, double partHeight, const IARGB& colour) {
        cairo_new_path(context);
        cairo_rectangle(context, L, top, R - L, partHeight);
        cairo_clip(context);
        SetSourceColour(context, colour);
        StrokePath(context, curve, 1.5);
        SetClip(context);
        cairo_new_path(context);
    };
    // With height 300, zoom 60, offset 0 and split -23, the split lies 300 / 60 × 23 = 115 pixels
    // below the top.
    fillPart(T, splitHeight, aboveSplitColour);
    fillPart(T + splitHeight, (B - T) - splitHeight, belowSplitColour);
    strokePart(T, splitHeight, aboveSplitColour);
    strokePart(T + splitHeight, (B - T) - splitHeight, belowSplitColour);

    cairo_path_destroy(curve);
    cairo_path_destroy(area);
    return true;
}
