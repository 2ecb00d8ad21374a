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

// The full computation, step by step as the analyzer's 100 ms step does it, on stores of its own: the
// integrated loudness by a scan of every stored momentary block power above the relative gate, the loudness
// range from a sorted vector.
class FullGating {
public:
    FullGating() { Reset(); }

    void Reset() {
        momentary_.assign(1, 0.0f);
        shortTerm_.assign(1, 0.0f);
        range_.assign(1, 0.0f);
        integratedSum_ = integratedCount_ = rangeSum_ = rangeCount_ = 0;
        integrated = -100;
        range = 0;
    }

    // The step the analyzer just made, with the powers it measured.
    void Step(const LoudnessAnalyzer& a, double momentaryPower, double shortTermPower) {
        const int32_t blockCount = a.blockCount - 1; // the analyzer counted this step already
        const int64_t index = a.blockIndex;
        const bool existed = index < static_cast<int64_t>(momentary_.size());
        const double replacedMomentary = existed ? momentary_[static_cast<size_t>(index)] : 0.0;
        const double replacedShortTerm = existed ? shortTerm_[static_cast<size_t>(index)] : 0.0;
        // The 400 ms window is full from the 5th step after a reset or a jump: before that a new block holds
        // 0 and a stored one keeps its power.
        const bool momentaryFull = blockCount > 3;
        if (momentaryFull || !existed)
            Store(momentary_, index, a.paused || !momentaryFull ? 0.0f : static_cast<float>(momentaryPower));
        Store(shortTerm_, index, a.paused ? 0.0f : static_cast<float>(shortTermPower));

        if (a.paused == 0 && momentaryFull && a.momentaryLoudness > -70) {
            // A block whose stored power was never admitted (below −70 LUFS, or 0) counts as new.
            if (existed && replacedMomentary > 1e-7) {
                integratedSum_ = integratedSum_ - replacedMomentary + momentaryPower;
            } else {
                integratedCount_ += 1;
                integratedSum_ += momentaryPower;
            }
            const double threshold = integratedCount_ == 0
                                         ? std::numeric_limits<double>::infinity()
                                         : integratedSum_ / integratedCount_ * a.relativeGateFactor;
            if (momentaryPower > threshold) {
                const auto gate = static_cast<float>(threshold);
                double sum = 0;
                int64_t count = 0;
                for (const float power : momentary_) {
                    if (power > gate) {
                        sum += power;
                        ++count;
                    }
                }
                const double mean = count > 0 ? sum / static_cast<double>(count) : 0.0;
                integrated = mean > 1e-10 ? 10 * std::log10(mean) : -200;
            }
        }

        if (a.paused == 0 && blockCount > 30 && a.shortTermLoudness > -70) {
            if (existed) {
                rangeSum_ = rangeSum_ - replacedShortTerm + shortTermPower;
            } else {
                rangeCount_ += 1;
                rangeSum_ += shortTermPower;
            }
            const double threshold =
                rangeCount_ == 0 ? std::numeric_limits<double>::infinity() : rangeSum_ / rangeCount_ * 0.01;
            if (existed) {
                const auto replaced = static_cast<float>(replacedShortTerm);
                const auto found = std::lower_bound(range_.begin(), range_.end(), replaced);
                if (found != range_.end() && *found == replaced)
                    range_.erase(found);
            }
            const auto s = static_cast<float>(shortTermPower);
            range_.insert(std::lower_bound(range_.begin(), range_.end(), s), s);
            if (shortTermPower > threshold) {
                const auto first =
                    std::upper_bound(range_.begin(), range_.end(), static_cast<float>(threshold));
                if (first != range_.end()) {
                    const auto start = first - range_.begin();
                    const auto above = static_cast<double>(range_.end() - first);
                    const double low = range_[static_cast<size_t>(start + static_cast<int64_t>(0.1 * above))];
                    const double high =
                        range_[static_cast<size_t>(start + static_cast<int64_t>(0.95 * above))];
                    range = high / low > 1e-10 ? 10 * std::log10(high / low) : -200;
                }
            }
        }
    }

    const std::vector<float>& RangePowers() const { return range_; }
    const std::vector<float>& MomentaryPowers() const { return momentary_; }

    double integrated = -100;
    double range = 0;

private:
    static void Store(std::vector<float>& store, int64_t index, float value) {
        if (index >= static_cast<int64_t>(store.size()))
            store.resize(static_cast<size_t>(index) + 1, 0.0f);
        store[static_cast<size_t>(index)] = value;
    }

    std::vector<float> momentary_, shortTerm_, range_;
    double integratedSum_, integratedCount_, rangeSum_, rangeCount_;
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

} // namespace
