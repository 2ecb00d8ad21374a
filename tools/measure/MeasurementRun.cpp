/*
 * Drives the loudness engine sample by sample over a signal and reads its results into a
 * MeasurementReport. The constructor configures and resets the analyzer, Process is called once
 * per block in order while counting framesMeasured, and Report reads the loudness values, the
 * history of the steps actually taken and the per-channel true peaks.
 */
#include "tools/measure/MeasurementRun.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kUnmeasured = -100;
constexpr double kEbuRelativeGate = 0.1; // -10 LU

// Converts a linear peak to dB, e.g. 0.5 gives about -6.02; peaks of 1e-7 (-140 dB) or less give
// the -100 marker, which prints as null.
double PeakToDecibels(double peak) {
    return peak > 1e-7 ? 20 * std::log10(peak) : kUnmeasured;
}

} // namespace

MeasurementRun::MeasurementRun(int sampleRate, const MeasureLayout& layout) : sampleRate(sampleRate) {
    analyzer.SetProcessingConfiguration(sampleRate, layout.channelCount);
    analyzer.configurationChannelCount = layout.channelCount;
    analyzer.channelConfiguration = layout.channelConfiguration;
    analyzer.modeElapsed = true;
    analyzer.modeTimeCode = false;
    analyzer.modeSystemTime = false;
    analyzer.paused = 0;
    analyzer.relativeGateFactor = kEbuRelativeGate;
    analyzer.Reset();
}

void MeasurementRun::Process(const double* const* channels, int frames) {
    // The samples between the engine's steps go in as runs: only a step reads the position.
    for (int i = 0; i < frames;) {
        // Samples before the next step go in as one run; when none remain, this sample is the
        // step, so it gets its position first and goes in alone.
        const int32_t beforeStep = std::min(frames - i, analyzer.SamplesBeforeStep());
        if (beforeStep > 0) {
            analyzer.ProcessBeforeStep(channels, i, beforeStep);
            i += beforeStep;
            framesMeasured += beforeStep;
            continue;
        }
        analyzer.position = framesMeasured++;
        analyzer.ProcessSample(channels, i++);
    }
    // Leaves position on the last frame measured; an empty block changes nothing.
    if (frames > 0)
        analyzer.position = framesMeasured - 1;
}

void MeasurementRun::Report(MeasurementReport& report, bool withSeries) {
    report.integrated = analyzer.integratedLoudness;
    report.range = analyzer.loudnessRange;

    // Every sample from position 0 on made one 10 ms step per slot length, starting with the first sample.
    const std::int64_t slotLength = analyzer.SlotLength();
    const SlotHistory::View view = analyzer.histories.Read();
    // Steps fall on multiples of the slot length, so framesMeasured frames made ceil(frames /
    // slotLength) steps: with 1000 frames and a slot of 480, steps at 0, 480 and 960 give 3. The
    // history size caps it.
    const std::int64_t steps = std::min(view.Size(), (framesMeasured + slotLength - 1) / slotLength);
    const HistoryColumn<float> momentary = view.Momentary();
    const HistoryColumn<float> shortTerm = view.ShortTerm();
    float momentaryMax = kUnmeasured;
    float shortTermMax = kUnmeasured;
    for (std::int64_t step = 0; step < steps; ++step) {
        momentaryMax = std::max(momentaryMax, momentary[step]);
        shortTermMax = std::max(shortTermMax, shortTerm[step]);
    }
    report.momentaryMax = momentaryMax;
    report.shortTermMax = shortTermMax;

    // The per-channel peaks of every channel measured, including the samples after the last step.
    analyzer.MeasurePending();
    const auto& peaks = analyzer.channelTruePeaks;
    report.truePeakPerChannel.clear();
    for (const double peak : peaks)
        report.truePeakPerChannel.push_back(PeakToDecibels(peak));
    report.truePeakMax = PeakToDecibels(*std::max_element(peaks.begin(), peaks.end()));

    if (!withSeries)
        return;
    LoudnessSeries& series = report.series.emplace();
    series.hopSeconds = static_cast<double>(slotLength) / sampleRate;
    series.firstWindowEnd = 1.0 / sampleRate;
    for (std::int64_t step = 0; step < steps; ++step) {
        series.momentary.push_back(momentary[step]);
        series.shortTerm.push_back(shortTerm[step]);
    }
}
