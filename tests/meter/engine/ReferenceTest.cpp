// Cross-check against libebur128 as a reference on programme-like signals: filtered noise with level steps
// and silences, in stereo and 5.1.
#include "meter/engine/LoudnessAnalyzer.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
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
    // So quiet that the relative gate lies below the absolute one: the quiet stretch passes only the first.
    {"StereoNearTheAbsoluteGate48k", 48000, 2, Stereo, {0, 0}, {{30, -72}, {12, -80}, {20, -74}}},
};

INSTANTIATE_TEST_SUITE_P(Programmes, AgainstLibebur128, testing::ValuesIn(kProgrammes),
                         [](const testing::TestParamInfo<Programme>& info) { return info.param.name; });

// Blocks admitted below the relative gate lower it: a long quiet end lets a passage through that the gate
// held out while it played. The integrated loudness follows at once, not only at the next block above the
// gate. (The loudness range is left to the programmes above: its 10 % point falls on a ramp here.)
TEST(AgainstLibebur128, AQuietEndLetsAnEarlierPassageThroughTheRelativeGate) {
    const std::vector<double> frames =
        MakeProgramme(48000, 2, {{10, -23}, {10, -36}, {60, -55}}, {0, 0}, 1234);
    const Results engine = MeasureWithEngine(48000, 2, Stereo, frames);
    const Results reference = MeasureWithReference(48000, 2, frames);
    EXPECT_NEAR(engine.integrated, reference.integrated, 0.1);
}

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

// Audio measured in stretches, the transport standing between them, reads the true peak that libebur128 reads
// on the signal they were cut from, played through. Nothing from before a stretch enters its values: the
// first interpolated values after a stop once reached back to the samples before it (+1 dB on these sines),
// and the silence before a stretch that starts at a crest is no more the signal's than those samples
// (interpolated from zeros, it reads +1.1 dB). A peak in the first samples of a stretch counts, and so do the
// peaks between samples of the rest.
TEST(AgainstLibebur128, StretchesBetweenStopsReadTheTruePeakOfTheSignalPlayedThrough) {
    const double rate = 48000;
    const double pi = std::numbers::pi;
    // The first sample from `from` on at which the 997 Hz sine of phase 0 has run `fraction` of a period.
    const auto at = [&](double fraction, int64_t from) {
        int64_t n = from;
        while (std::fabs(std::remainder(997 * static_cast<double>(n) / rate - fraction, 1.0)) > 0.011)
            ++n;
        return n;
    };
    struct Stretch {
        int64_t first;
        int64_t count;
    };
    struct Case {
        const char* name;
        std::function<double(int64_t)> signal;
        std::vector<Stretch> stretches;
    };
    const auto tone = [&](double amplitude) {
        return [=](int64_t n) { return amplitude * Sine(997, rate, n); };
    };
    const int64_t crest = at(0.25, 2300);
    const Case cases[] = {
        {"a crest, then a falling zero crossing", tone(0.5), {{0, crest + 1}, {at(0.5, 4800), 2400}}},
        {"a crest, then the opposite crest", tone(0.5), {{0, crest + 1}, {at(0.75, 4800), 2400}}},
        {"a click in the first samples after play",
         [&](int64_t n) { return (n == at(0.5, 4800) + 2 ? 0.9 : 0.0) + 0.05 * Sine(997, rate, n); },
         {{0, crest + 1}, {at(0.5, 4800), 2400}}},
        {"6 kHz with its samples at +-0.924",
         [&](int64_t n) { return Sine(6000, rate, n, pi / 8); },
         {{0, 2000}, {2777, 2400}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoudnessAnalyzer analyzer(nullptr);
        Configure(analyzer, rate, 2, Stereo);
        for (const Stretch& stretch : c.stretches) {
            Feed(analyzer, 2, stretch.count,
                 [&](int64_t n, double* v) { v[0] = v[1] = c.signal(stretch.first + n); });
            analyzer.BreakStretch();
        }
        const double engine = 20 * std::log10(*std::max_element(analyzer.channelTruePeaks.begin(),
                                                                analyzer.channelTruePeaks.end()));
        std::vector<double> playedThrough;
        for (int64_t n = 0; n < c.stretches.back().first + c.stretches.back().count; ++n)
            playedThrough.insert(playedThrough.end(), 2, c.signal(n));
        EXPECT_NEAR(engine, MeasureWithReference(rate, 2, playedThrough).maxTruePeak, 0.1);
    }
}

} // namespace
