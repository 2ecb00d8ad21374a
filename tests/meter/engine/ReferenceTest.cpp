// Cross-check against libebur128 as a reference on programme-like signals: filtered noise with level steps
// and silences, in stereo and 5.1.
#include "meter/engine/LoudnessAnalyzer.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct Step {
    double seconds;
    double dbfs; // RMS level of the noise; below −150 silence
};

// Interleaved noise, low-passed twice towards a programme-like spectrum (little energy near the Nyquist
// frequency, where interpolators legitimately differ), independent per channel, with per-channel level
// offsets.
std::vector<double> MakeProgramme(double rate, int32_t channels, const std::vector<Step>& steps,
                                  const std::vector<double>& channelOffsetsDb, uint32_t seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> first(static_cast<size_t>(channels), 0.0), second(first);
    std::vector<double> samples;
    const double a = 0.7;
    // Two one-pole stages: the gain that keeps the RMS at the step's level.
    const double unity = std::sqrt((1 - a * a) * (1 - a * a) / (1 + a * a));
    for (const Step& step : steps) {
        const auto frames = static_cast<int64_t>(step.seconds * rate);
        for (int64_t n = 0; n < frames; ++n) {
            for (int32_t c = 0; c < channels; ++c) {
                first[c] = a * first[c] + normal(random);
                second[c] = a * second[c] + first[c];
                const double level = step.dbfs < -150 ? 0 : DbToAmplitude(step.dbfs + channelOffsetsDb[c]);
                samples.push_back(level * unity * second[c]);
            }
        }
    }
    return samples;
}

struct Results {
    double integrated;
    double range;
    double maxTruePeak;
};

Results MeasureWithEngine(double rate, int32_t channels, int32_t configuration,
                          const std::vector<double>& frames) {
    LoudnessAnalyzer analyzer(nullptr);
    Configure(analyzer, rate, channels, configuration);
    double peak = -std::numeric_limits<double>::infinity();
    const auto count = static_cast<int64_t>(frames.size() / static_cast<size_t>(channels));
    Feed(
        analyzer, channels, count,
        [&](int64_t n, double* v) {
            for (int32_t c = 0; c < channels; ++c)
                v[c] = frames[static_cast<size_t>(n * channels + c)];
        },
        [&] { peak = std::max(peak, analyzer.truePeak); });
    return {analyzer.integratedLoudness, analyzer.loudnessRange, peak};
}

Results MeasureWithReference(double rate, int32_t channels, const std::vector<double>& frames) {
    ebur128_state* state = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    if (channels == 6) { // L R C LFE Ls Rs
        const int map[6] = {EBUR128_LEFT,   EBUR128_RIGHT,         EBUR128_CENTER,
                            EBUR128_UNUSED, EBUR128_LEFT_SURROUND, EBUR128_RIGHT_SURROUND};
        for (unsigned c = 0; c < 6; ++c)
            ebur128_set_channel(state, c, map[c]);
    }
    ebur128_add_frames_double(state, frames.data(), frames.size() / static_cast<size_t>(channels));
    Results r{};
    ebur128_loudness_global(state, &r.integrated);
    ebur128_loudness_range(state, &r.range);
    double peak = 0;
    for (int32_t c = 0; c < channels; ++c) {
        double channelPeak = 0;
        ebur128_true_peak(state, static_cast<unsigned>(c), &channelPeak);
        peak = std::max(peak, channelPeak);
    }
    r.maxTruePeak = 20 * std::log10(peak);
    ebur128_destroy(&state);
    return r;
}

struct Programme {
    const char* name;
    double rate;
    int32_t channels;
    int32_t configuration;
    std::vector<double> offsetsDb;
    std::vector<Step> steps;
};

class AgainstLibebur128 : public testing::TestWithParam<Programme> {};

TEST_P(AgainstLibebur128, IntegratedRangeAndTruePeakAgree) {
    const Programme& p = GetParam();
    const std::vector<double> frames = MakeProgramme(p.rate, p.channels, p.steps, p.offsetsDb, 1234);
    const Results engine = MeasureWithEngine(p.rate, p.channels, p.configuration, frames);
    const Results reference = MeasureWithReference(p.rate, p.channels, frames);
    EXPECT_NEAR(engine.integrated, reference.integrated, 0.1);
    EXPECT_NEAR(engine.range, reference.range, 0.2);
    EXPECT_NEAR(engine.maxTruePeak, reference.maxTruePeak, 0.2);
}

// The loudness range is read at its 10 % and 95 % points. libebur128 samples the short-term loudness more
// sparsely than the meter's 100 ms steps, so where a point falls on the 3 s ramp between two levels the two
// disagree by up to about 1 LU; both agree where the points fall on levels held long enough. The quietest
// and the loudest levels are therefore held for well over 10 % and 5 % of the programme, and the silences
// are short pauses.
const std::vector<Step> kSpeech = {{8, -24}, {1, -200},   {10, -30}, {1, -200}, {6, -18},
                                   {8, -26}, {1.5, -200}, {12, -31}, {6, -22}};
const std::vector<Step> kMusic = {{10, -20}, {8, -13}, {1, -200}, {14, -29}, {6, -12}, {12, -30}, {6, -19}};

const Programme kProgrammes[] = {
    {"StereoSpeech48k", 48000, 2, Stereo, {0, -1}, kSpeech},
    {"StereoMusic44k", 44100, 2, Stereo, {0, 0}, kMusic},
    {"Surround51Music48k", 48000, 6, Surround51ITU, {0, 0, 1, -6, -4, -5}, kMusic},
    {"Surround51Speech44k", 44100, 6, Surround51ITU, {-3, -3, 0, -200, -8, -8}, kSpeech},
};

INSTANTIATE_TEST_SUITE_P(Programmes, AgainstLibebur128, testing::ValuesIn(kProgrammes),
                         [](const testing::TestParamInfo<Programme>& info) { return info.param.name; });

// Gating blocks are 400 ms of measured signal: a steady tone from its first sample reads what libebur128
// reads, whatever its length (the partly filled windows of the first 300 ms once read 0.23 LU low over 3 s).
TEST(AgainstLibebur128, AToneFromItsFirstSampleReadsTheReferenceAtEveryLength) {
    struct Case {
        double rate;
        double seconds;
    };
    for (const Case c : {Case{48000, 3}, Case{48000, 5}, Case{48000, 10}, Case{48000, 20}, Case{44100, 10}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s at " << c.rate << " Hz");
        std::vector<double> frames;
        const auto count = static_cast<int64_t>(c.seconds * c.rate);
        for (int64_t n = 0; n < count; ++n)
            frames.insert(frames.end(), 2, DbToAmplitude(-23) * Sine(997, c.rate, n));
        const Results engine = MeasureWithEngine(c.rate, 2, Stereo, frames);
        const Results reference = MeasureWithReference(c.rate, 2, frames);
        EXPECT_NEAR(reference.integrated, -23.0, 0.005);
        EXPECT_NEAR(engine.integrated, reference.integrated, 0.01);
    }
}

// libebur128's largest true peak over the stretches, each measured by a fresh state from its first sample.
double TruePeakOfStretchesWithReference(double rate, int32_t channels,
                                        const std::vector<std::vector<double>>& stretches) {
    double peak = 0;
    for (const std::vector<double>& frames : stretches) {
        ebur128_state* state = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                            EBUR128_MODE_TRUE_PEAK);
        ebur128_add_frames_double(state, frames.data(), frames.size() / static_cast<size_t>(channels));
        for (int32_t c = 0; c < channels; ++c) {
            double channelPeak = 0;
            ebur128_true_peak(state, static_cast<unsigned>(c), &channelPeak);
            peak = std::max(peak, channelPeak);
        }
        ebur128_destroy(&state);
    }
    return 20 * std::log10(peak);
}

// Audio measured in stretches, the transport standing between them: every stretch is interpolated as if
// silence came before it, as libebur128 measures it from its first sample. Before, the first interpolated
// values after a stop reached back to the samples before it.
TEST(AgainstLibebur128, StretchesBetweenStopsReadTheTruePeakOfEachStretchFromItsStart) {
    const double rate = 48000;
    // A stereo 997 Hz sine of `amplitude` from `phase`, `frames` long; `click` adds 0.9 at sample 2.
    const auto stretch = [&](double amplitude, double phase, int64_t frames, bool click = false) {
        std::vector<double> interleaved;
        for (int64_t n = 0; n < frames; ++n)
            interleaved.insert(interleaved.end(), 2,
                               (click && n == 2 ? 0.9 : 0.0) + amplitude * Sine(997, rate, n, phase));
        return interleaved;
    };
    const double pi = std::numbers::pi;
    // 2400 samples that end at a positive crest.
    const double crestAtTheEnd = pi / 2 - 2 * pi * 997 * 2399 / rate;
    const std::vector<double> endsAtACrest = stretch(0.5, crestAtTheEnd, 2400);
    struct Case {
        const char* name;
        std::vector<std::vector<double>> stretches;
    };
    const Case cases[] = {
        {"a crest, then a zero crossing", {endsAtACrest, stretch(0.5, pi, 2400)}},
        {"a crest, then the opposite crest", {endsAtACrest, stretch(0.5, -0.5 * pi, 2400)}},
        {"a quiet crest, then a click in the first samples",
         {stretch(0.05, crestAtTheEnd, 2400), stretch(0.05, pi, 2400, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoudnessAnalyzer analyzer(nullptr);
        Configure(analyzer, rate, 2, Stereo);
        for (const std::vector<double>& frames : c.stretches) {
            Feed(analyzer, 2, static_cast<int64_t>(frames.size() / 2), [&](int64_t n, double* v) {
                v[0] = frames[static_cast<size_t>(2 * n)];
                v[1] = frames[static_cast<size_t>(2 * n + 1)];
            });
            analyzer.BreakStretch();
        }
        const double engine = 20 * std::log10(*std::max_element(analyzer.channelTruePeaks.begin(),
                                                                analyzer.channelTruePeaks.end()));
        EXPECT_NEAR(engine, TruePeakOfStretchesWithReference(rate, 2, c.stretches), 0.15);
    }
}

} // namespace
