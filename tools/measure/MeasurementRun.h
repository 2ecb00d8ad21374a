#pragma once

#include "meter/engine/LoudnessAnalyzer.h"
#include "meter/engine/TruePeakOversampler.h"
#include "tools/measure/MeasureLayout.h"
#include "tools/measure/MeasurementReport.h"

#include <cstdint>
#include <vector>

// Runs the loudness engine over a signal the way the meter plug-in does while the host plays from position 0:
// the processing configuration and the EBU R128 settings (relative gate -10 LU, Elapsed history) applied,
// a full reset, then for every sample the history position and one ProcessSample.
class MeasurementRun {
public:
    // With trackChannelPeaks, also keeps the true peak of every channel (by the engine's oversampler).
    MeasurementRun(int sampleRate, const MeasureLayout& layout, bool trackChannelPeaks);

    // Measures the next frames, one array per channel of the layout.
    void Process(const double* const* channels, int frames);

    // Fills the loudness fields of the report (and the 10 ms series when asked) from the results so far.
    void Report(MeasurementReport& report, bool withSeries) const;

    const LoudnessAnalyzer& Analyzer() const { return analyzer; }

private:
    void TrackChannelPeaks(const double* const* channels, int frames);

    LoudnessAnalyzer analyzer{nullptr};
    int sampleRate;
    bool trackChannelPeaks;
    std::int64_t framesMeasured = 0;
    std::vector<double> channelPeaks; // linear
    // Per channel, the engine's oversampler, fed beside the analyzer for the per-channel peaks.
    std::vector<TruePeakOversampler> channelOversamplers;
};
