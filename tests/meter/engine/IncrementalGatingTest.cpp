// The integrated loudness and the loudness range as the analyzer brings them up to date at every 100 ms step,
// against the full computation that rescans every stored block: on the EBU test programmes and on a long
// programme with pauses, silences, jumps back and ahead (rewritten and gap blocks), a reset and a change of
// the relative gate, compared at every step over the whole run.
#include "meter/engine/LoudnessAnalyzer.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

// The full computation, step by step as the analyzer's 100 ms step does it, on stores of its own. At each
// step that can change them (a block admitted above the relative gate, or an admitted block rewritten) it
// computes both values afresh from the stores: the relative gates from every stored power above the absolute
// gate, the integrated loudness by a scan, the loudness range from a sorted vector.
class FullGating {
public:
    FullGating() { Reset(); }

    void Reset() {
        momentary_.assign(1, 0.0f);
        shortTerm_.assign(1, 0.0f);
        integrated = -100;
        range = 0;
    }

    // The step the analyzer just made, with the powers it measured.
    void Step(const LoudnessAnalyzer& a, double momentaryPower, double shortTermPower) {
        const int32_t blockCount = a.blockCount - 1; // the analyzer counted this step already
        const int64_t index = a.blockIndex;
        // A window is full from the 5th (400 ms) or the 31st (3 s) step after a reset or a jump: before that
        // a new block holds 0 and a stored one keeps its power.
        const bool momentaryFull = blockCount > 3;
        const bool shortTermFull = blockCount > 30;
        const float momentary = a.paused || !momentaryFull ? 0.0f : static_cast<float>(momentaryPower);
        const float shortTerm = a.paused || !shortTermFull ? 0.0f : static_cast<float>(shortTermPower);
        const float replacedMomentary = Store(momentary_, index, momentary, momentaryFull);
        const float replacedShortTerm = Store(shortTerm_, index, shortTerm, shortTermFull);

        const double momentaryGate = RelativeGate(momentary_, a.relativeGateFactor);
        if ((momentaryFull && Admitted(replacedMomentary)) || Admitted(momentary)) {
            double sum = 0;
            int64_t count = 0;
            // Above both gates: Γr may lie below Γa.
            const float gate = std::max(static_cast<float>(momentaryGate), 1e-7f);
            for (const float power : momentary_) {
                if (power > gate) {
                    sum += power;
                    ++count;
                }
            }
            const double mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
            integrated = std::isinf(momentaryGate) ? -100 : mean > 1e-10 ? 10 * std::log10(mean) : -200;
        }

        const double rangeGate = RelativeGate(shortTerm_, 0.01);
        if ((shortTermFull && Admitted(replacedShortTerm)) || Admitted(shortTerm)) {
            if (std::isinf(rangeGate))
                range = 0; // nothing admitted any more
            const std::vector<float> sorted = RangePowers();
            const auto first = std::upper_bound(sorted.begin(), sorted.end(), static_cast<float>(rangeGate));
            if (first != sorted.end()) {
                const auto start = first - sorted.begin();
                const auto above = static_cast<double>(sorted.end() - first);
                const double low = sorted[static_cast<size_t>(start + static_cast<int64_t>(0.1 * above))];
                const double high = sorted[static_cast<size_t>(start + static_cast<int64_t>(0.95 * above))];
                range = high / low > 1e-10 ? 10 * std::log10(high / low) : -200;
            }
        }
    }

    // The admitted short-term powers in ascending order, with the 0 that a reset puts there.
    std::vector<float> RangePowers() const {
        std::vector<float> sorted(1, 0.0f);
        for (const float power : shortTerm_) {
            if (Admitted(power))
                sorted.push_back(power);
        }
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }
    const std::vector<float>& MomentaryPowers() const { return momentary_; }
    const std::vector<float>& ShortTermPowers() const { return shortTerm_; }

    double integrated = -100;
    double range = 0;

private:
    static bool Admitted(float power) { return power > 1e-7f; }
    // `factor` times the mean of the stored powers above the absolute gate; infinite without any.
    static double RelativeGate(const std::vector<float>& store, double factor) {
        double sum = 0;
        int64_t count = 0;
        for (const float power : store) {
            if (Admitted(power)) {
                sum += power;
                ++count;
            }
        }
        return count == 0 ? std::numeric_limits<double>::infinity()
                          : sum / static_cast<double>(count) * factor;
    }
    // Stores `value` at `index` unless the block is stored already and the window is not full; returns what
    // the block held (0 when it was new).
    static float Store(std::vector<float>& store, int64_t index, float value, bool full) {
        const bool existed = index < static_cast<int64_t>(store.size());
        const float replaced = existed ? store[static_cast<size_t>(index)] : 0.0f;
        if (existed && !full)
            return 0.0f;
        if (!existed)
            store.resize(static_cast<size_t>(index) + 1, 0.0f);
        store[static_cast<size_t>(index)] = value;
        return replaced;
    }

    std::vector<float> momentary_, shortTerm_;
};

// Feeds the analyzer and the full computation side by side and compares them after every 100 ms step.
class Comparison {
public:
    explicit Comparison(LoudnessAnalyzer& analyzer) : a_(analyzer) {}

    template <typename Generate> void Play(int64_t frames, Generate generate) {
        Feed(a_, 2, frames, generate, [&] {
            if (a_.blockSampleCounter != 1)
                return;
            full_.Step(a_, a_.momentaryWindow.Mean() * LoudnessAnalyzer::kLoudnessOffset,
                       a_.shortTermWindow.Mean() * LoudnessAnalyzer::kLoudnessOffset);
            ++steps;
            worstIntegrated = std::max(worstIntegrated, std::fabs(a_.integratedLoudness - full_.integrated));
            worstRange = std::max(worstRange, std::fabs(a_.loudnessRange - full_.range));
        });
    }
    void Reset() {
        a_.Reset();
        full_.Reset();
    }
    void ExpectSameStores() const {
        EXPECT_EQ(a_.rangePowers.Values(), full_.RangePowers());
        EXPECT_EQ(a_.shortTermBlockPowers.Values(), full_.ShortTermPowers());
        EXPECT_EQ(a_.momentaryBlockPowers.Values(), full_.MomentaryPowers());
    }

    int64_t steps = 0;
    double worstIntegrated = 0;
    double worstRange = 0;

private:
    LoudnessAnalyzer& a_;
    FullGating full_;
};

struct Level {
    double seconds;
    double dbfs; // of the stereo 1 kHz sine; below −150 silence
};

TEST(IncrementalGating, EqualsTheFullComputationOnTheEbuProgrammes) {
    const std::vector<std::vector<Level>> programmes = {
        {{20, -23}},
        {{20, -33}},
        {{10, -36}, {60, -23}, {10, -36}},
        {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}},
        {{20, -26}, {20.1, -20}, {20, -26}},
        {{20, -20}, {20, -30}},
        {{20, -20}, {20, -15}},
        {{20, -40}, {20, -20}},
        {{20, -50}, {20, -35}, {20, -20}, {20, -35}, {20, -50}},
        {{20, -20}, {20.1, -15}, {20, -20}},
    };
    for (const auto& programme : programmes) {
        SCOPED_TRACE(programme.size() * 100 + static_cast<size_t>(-programme[0].dbfs));
        LoudnessAnalyzer analyzer(nullptr);
        Configure(analyzer, 48000, 2, Stereo);
        Comparison comparison(analyzer);
        int64_t start = 0;
        for (const Level& level : programme) {
            const double amplitude = level.dbfs < -150 ? 0 : DbToAmplitude(level.dbfs);
            const auto frames = static_cast<int64_t>(std::llround(level.seconds * 48000));
            comparison.Play(frames, [&](int64_t n, double* v) {
                v[0] = v[1] = amplitude * Sine(1000, 48000, start + n);
            });
            start += frames;
        }
        EXPECT_LE(comparison.worstIntegrated, 0.001);
        EXPECT_LE(comparison.worstRange, 0.001);
        comparison.ExpectSameStores();
    }
}

TEST(IncrementalGating, EqualsTheFullComputationOverALongProgrammeWithRewritesAndGaps) {
    LoudnessAnalyzer analyzer(nullptr);
    Configure(analyzer, 48000, 2, Stereo);
    analyzer.modeElapsed = false;
    analyzer.modeTimeCode = true;
    Comparison comparison(analyzer);
    std::mt19937 random(20);
    // Ten-second passages of a tone whose level wanders between −50 and −10 dBFS, with silence between some.
    auto passage = [&](double seconds) {
        const double from = std::uniform_real_distribution<double>(-50, -10)(random);
        const double to = std::uniform_real_distribution<double>(-50, -10)(random);
        const bool silent = random() % 6 == 0;
        const auto frames = static_cast<int64_t>(seconds * 48000);
        const int64_t start = analyzer.position;
        comparison.Play(frames, [&](int64_t n, double* v) {
            const double db = from + (to - from) * static_cast<double>(n) / static_cast<double>(frames);
            v[0] = silent ? 0 : DbToAmplitude(db) * Sine(997, 48000, start + n);
            v[1] = 0.5 * v[0];
        });
    };
    for (int minute = 0; minute < 20; ++minute) {
        for (int p = 0; p < 6; ++p)
            passage(10);
        switch (minute % 5) {
        case 1: // a jump back over measured blocks, as a relocation does: rewritten blocks
            analyzer.position -= 95 * 48000 + 1234;
            analyzer.ResetWindows();
            break;
        case 2: // paused for a while
            analyzer.paused = 1;
            passage(7);
            analyzer.paused = 0;
            break;
        case 3: // a jump ahead: gap blocks
            analyzer.position += 40 * 48000;
            analyzer.ResetWindows();
            break;
        case 4: // another standard's relative gate
            analyzer.relativeGateFactor = analyzer.relativeGateFactor == 0.1 ? std::pow(10.0, -0.8) : 0.1;
            break;
        }
        if (minute == 12) {
            comparison.Reset();
            analyzer.position = 0;
        }
    }
    EXPECT_GT(comparison.steps, 12000);
    EXPECT_LE(comparison.worstIntegrated, 0.001);
    EXPECT_LE(comparison.worstRange, 0.001);
    comparison.ExpectSameStores();
    EXPECT_GT(analyzer.loudnessRange, 5); // the programme did exercise the range
}

// In every history mode, through pauses, jumps back and ahead, rate changes and a reset, the running sums and
// counts are those of the stored powers above the absolute gate, and the range store holds exactly the
// admitted short-term powers (with the reset's 0).
TEST(IncrementalGating, TheSumsFollowTheStoresInEveryMode) {
    for (int32_t mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        LoudnessAnalyzer analyzer(nullptr);
        Configure(analyzer, 48000, 2, Stereo);
        analyzer.modeElapsed = mode == 0;
        analyzer.modeTimeCode = mode == 1;
        analyzer.modeSystemTime = mode == 2;
        std::mt19937 random(static_cast<uint32_t>(mode) + 7);
        double rate = 48000;
        for (int32_t step = 0; step < 60; ++step) {
            const double db = std::uniform_real_distribution<double>(-85, -5)(random);
            const double seconds = std::uniform_real_distribution<double>(0.05, 5)(random);
            const int64_t start = analyzer.position;
            Feed(analyzer, 2, static_cast<int64_t>(seconds * rate),
                 [&](int64_t n, double* v) { v[0] = v[1] = DbToAmplitude(db) * Sine(997, rate, start + n); });
            switch (random() % 7) {
            case 0:
                analyzer.paused = analyzer.paused == 0 ? 1 : 0;
                break;
            case 1: // back over measured blocks
                analyzer.position = std::max<int64_t>(0, analyzer.position - random() % 400000);
                analyzer.ResetWindows();
                break;
            case 2: // ahead over gap blocks
                analyzer.position += random() % 200000;
                analyzer.ResetWindows();
                break;
            case 3:
                rate = rate == 48000 ? 44100 : 48000;
                analyzer.SetProcessingConfiguration(rate, 2);
                break;
            case 4:
                if (step == 30)
                    analyzer.Reset();
                break;
            default:
                break;
            }
        }
        double sum = 0, count = 0, rangeSum = 0, rangeCount = 0;
        for (const float power : analyzer.momentaryBlockPowers.Values()) {
            if (power > 1e-7f) {
                sum += power;
                count += 1;
            }
        }
        std::vector<float> admitted(1, 0.0f);
        for (const float power : analyzer.shortTermBlockPowers.Values()) {
            if (power > 1e-7f) {
                rangeSum += power;
                rangeCount += 1;
                admitted.push_back(power);
            }
        }
        std::sort(admitted.begin(), admitted.end());
        EXPECT_GT(count, 100);
        EXPECT_EQ(analyzer.integratedCount, count);
        EXPECT_NEAR(analyzer.integratedSum, sum, 1e-12 + 1e-9 * sum);
        EXPECT_EQ(analyzer.rangeCount, rangeCount);
        EXPECT_NEAR(analyzer.rangeSum, rangeSum, 1e-12 + 1e-9 * rangeSum);
        EXPECT_EQ(analyzer.rangePowers.Values(), admitted);
    }
}

} // namespace
