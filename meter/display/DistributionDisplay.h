#pragma once

#include "framework/graphics/IControl.h"
#include "meter/display/CorvaneCairoArrayPath.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class SlotHistory;

// The distribution of the short-term loudness over the 10 ms history slots: 100 bins of 1 LU from -70 LUFS
// up, drawn as a smoothed silhouette that grows from the right edge and shares the meter's scale (top at
// "Offset", bottom at "Offset" - "Zoom"), louder than "Split" in one colour, the rest in another.
//
// The audio thread moves one count per new slot (UpdateHistogram); the editor draws without a lock. The bins
// are fixed storage of atomics, so a draw never tears a count; a clear that meets an update shows in the next
// frames.
class DistributionDisplay : public IControl,
                            public corvane_cairo_gui,
                            public corvane_cairo_text,
                            public CorvaneCairoArrayPath {
public:
    static constexpr int32_t binCount = 100;

    // The first and fourth colours are kept but not drawn; the second paints what lies above the split level,
    // the third the rest.
    DistributionDisplay(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                        const IARGB& colour1, const IARGB& aboveSplitColour, const IARGB& belowSplitColour,
                        const IARGB& colour4);
    ~DistributionDisplay() override;

    // Audio thread, once per sample, with the analyzer's slotSteps, slotIndex, histories, slotExisted and
    // replacedShortTerm: at the first call after each 10 ms step, counts the short-term value of the slot
    // that the step wrote and takes back the value the slot held before (if it existed). Every step counts
    // once, the first one after construction or a reset included, and a slot written again by the next step
    // moves its count. Marks the control dirty once per 10 ms of audio.
    void UpdateHistogram(int64_t slotStep, int64_t slot, const SlotHistory& history, bool slotExisted,
                         double replacedValue) {
        UpdateHistogramRun(slotStep, slot, history, slotExisted, replacedValue, 1);
    }
    // `calls` UpdateHistogram calls with the same arguments at once, leaving the bins, the redraw counter and
    // the dirty mark as they would.
    void UpdateHistogramRun(int64_t slotStep, int64_t slot, const SlotHistory& history, bool slotExisted,
                            double replacedValue, int64_t calls);
    // Any thread: empties every bin.
    void ClearHistogram();
    // Under the plug-in lock (a loaded state): sets one bin's count; an index outside the bins does nothing.
    void SetBin(int32_t index, double count);
    // At every processing reset: the redraw period becomes one 10 ms slot of samples (0 below 100 Hz, which
    // redraws every second call).
    void SetSampleRate(double sampleRate);

    bool Draw(IGraphics* graphics) override;

    double Bin(int32_t index) const {
        return bins[static_cast<size_t>(index)].load(std::memory_order_relaxed);
    }
    // The bin that a short-term value counts in; -1 for values outside every bin (NaN included).
    static int32_t BinOf(double loudness);
    int32_t RedrawPeriod() const { return redrawPeriod.load(std::memory_order_relaxed); }

    IARGB colour1;
    IARGB aboveSplitColour;
    IARGB belowSplitColour;
    IARGB colour4;
    // The visible bins at one value per 5 pixels and per pixel of height, from the last draw.
    std::vector<double> coarseCurve;
    std::vector<double> fineCurve;
    // Parameters 0 "Offset" and 1 "Split" (truncated) and 2 "Zoom" as last drawn.
    int32_t offset = 0;
    int32_t split = 0;
    double zoom = 0.0;

private:
    void AddToBin(int32_t bin, double count);

    std::array<std::atomic<double>, binCount> bins{};
    // Audio thread only: the analyzer's step count that the bins hold (no step before the first).
    int64_t countedSlotStep = 0;
    int32_t redrawCounter = 1;
    std::atomic<int32_t> redrawPeriod{0};
};
