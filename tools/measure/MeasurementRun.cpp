#include "tools/measure/MeasurementRun.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kUnmeasured = -100;
constexpr double kEbuRelativeGate = 0.1; // -10 LU

double PeakToDecibels(double peak) {
    return peak > 1e-7 ? 20 * std::log10(peak) : kUnmeasured;
}

} // namespace

MeasurementRun::MeasurementRun(int sampleRate, const MeasureLayout& layout, bool trackChannelPeaks)
    : sampleRate(sampleRate), trackChannelPeaks(trackChannelPeaks), channelPeaks(layout.channelCount, 0.0),
      channelOversamplers(trackChannelPeaks ? layout.channelCount : 0) {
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
    for (int i = 0; i < frames; ++i) {
        analyzer.position = framesMeasured++;
        analyzer.ProcessSample(channels, i);
    }
    if (trackChannelPeaks)
        TrackChannelPeaks(channels, frames);
}

void MeasurementRun::TrackChannelPeaks(const double* const* channels, int frames) {
    for (std::size_t c = 0; c < channelOversamplers.size(); ++c) {
        TruePeakOversampler& oversampler = channelOversamplers[c];
        for (int first = 0; first < frames; first += TruePeakOversampler::runCapacity) {
            const int count = std::min(TruePeakOversampler::runCapacity, frames - first);
            for (int n = 0; n < count; ++n)
                oversampler.Stage(n, channels[c][first + n]);
            channelPeaks[c] = std::max(channelPeaks[c], oversampler.InterpolateStaged(count));
        }
    }
}

void MeasurementRun::Report(MeasurementReport& report, bool withSeries) const {
    report.integrated = analyzer.integratedLoudness;
    report.range = analyzer.loudnessRange;

    // Every sample from position 0 on made one 10 ms step per slot length, starting with the first sample.
    const std::int64_t slotLength = analyzer.SlotLength();
    const SlotHistory::View view = analyzer.histories.Read();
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

    report.truePeakPerChannel.clear();
    for (const double peak : channelPeaks)
        report.truePeakPerChannel.push_back(PeakToDecibels(peak));
    report.truePeakMax = PeakToDecibels(*std::max_element(channelPeaks.begin(), channelPeaks.end()));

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
