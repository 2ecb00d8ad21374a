// The loudness engine, run as the meter plug-in runs it (the loop of loudness-measure), against libebur128
// (integrated, loudness range and true peak) on the same generated 10-minute programme signals, stereo
// and 5.1 at 48 kHz. Only the measuring calls are timed, in the measuring thread's processor time; generating
// the signal is not.

#include "bench/BenchmarkRun.h"
#include "bench/Libebur128Peer.h"
#include "bench/ProgrammeSignal.h"
#include "tools/measure/MeasureLayout.h"
#include "tools/measure/MeasurementRun.h"
#include "tools/measure/ThreadClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
// 10 minutes at 48 kHz: 28,800,000 frames.
constexpr std::int64_t kFrames = 10LL * 60 * kRate;
constexpr int kBlockFrames = 4096;
// Both measurers use this seed, so they see the same samples.
constexpr std::uint64_t kSeed = 0x5eed;

// Frames per second of every repetition, by signal and measurer, for the side-by-side summary.
std::map<std::string, std::map<std::string, std::vector<double>>> framesPerSecond;

// Keeps one buffer per channel and an array of pointers to them, the form Fill and the measurers
// take; the vectors are never resized, so the pointers stay valid.
struct Block {
    explicit Block(int channels) : data(channels, std::vector<double>(kBlockFrames)) {
        for (auto& channel : data)
            pointers.push_back(channel.data());
    }
    std::vector<std::vector<double>> data;
    std::vector<double*> pointers;
};

// Turns the summed measuring time into frames per second over the whole programme, e.g. 28,800,000
// frames in 0.5 s give 57.6 M frames/s, and keeps the rate for PrintSummary.
void Record(benchmark::State& state, const char* signal, const char* measurer, double seconds) {
    state.SetIterationTime(seconds);
    const double rate = static_cast<double>(kFrames) / seconds;
    framesPerSecond[signal][measurer].push_back(rate);
    state.counters["frames/s"] = rate;
}

// The largest true-peak value of the engine's 10 ms history, in dBTP.
double LargestTruePeak(const LoudnessAnalyzer& analyzer) {
    const SlotHistory::View view = analyzer.histories.Read();
    // An empty history reports −100.
    float peak = -100;
    for (std::int64_t slot = 0; slot < view.Size(); ++slot)
        peak = std::max(peak, view.TruePeak()[slot]);
    return peak;
}

void Engine(benchmark::State& state, const char* layoutName, const char* signalName) {
    // The lookup is dereferenced unchecked, so layoutName must name a layout that
    // FindMeasureLayout knows.
    const MeasureLayout layout = *FindMeasureLayout(layoutName);
    for (auto _ : state) {
        // Everything is built afresh in each iteration, so every repetition measures the whole
        // programme from an empty state on identical samples.
        MeasurementRun run(kRate, layout);
        ProgrammeSignal signal(layout.channelCount, kRate, kSeed);
        Block block(layout.channelCount);
        ThreadClock::duration measured{};
        for (std::int64_t done = 0; done < kFrames; done += kBlockFrames) {
            // The last block is short: 28,800,000 − 7,031 × 4,096 = 1,024 frames.
            const int frames = static_cast<int>(std::min<std::int64_t>(kBlockFrames, kFrames - done));
            // Generating the block stays outside the timed span.
            signal.Fill(block.pointers.data(), frames);
            const auto start = ThreadClock::now();
            run.Process(block.pointers.data(), frames);
            measured += ThreadClock::now() - start;
        }
        Record(state, signalName, "engine", std::chrono::duration<double>(measured).count());
        // The results are reported as counters, to be set beside libebur128's.
        state.counters["I"] = run.Analyzer().integratedLoudness;
        state.counters["LRA"] = run.Analyzer().loudnessRange;
        state.counters["TP"] = LargestTruePeak(run.Analyzer());
    }
}

void Libebur128(benchmark::State& state, const std::vector<int>& channelMap, const char* signalName) {
    for (auto _ : state) {
        // maxFrames is the block size, the most frames any call below passes.
        Libebur128Peer peer(channelMap, kRate, kBlockFrames);
        ProgrammeSignal signal(peer.ChannelCount(), kRate, kSeed);
        Block block(peer.ChannelCount());
        ThreadClock::duration measured{};
        for (std::int64_t done = 0; done < kFrames; done += kBlockFrames) {
            const int frames = static_cast<int>(std::min<std::int64_t>(kBlockFrames, kFrames - done));
            signal.Fill(block.pointers.data(), frames);
            // Interleaving happens before the clock starts.
            peer.Interleave(block.pointers.data(), frames);
            const auto start = ThreadClock::now();
            peer.Add(frames);
            measured += ThreadClock::now() - start;
        }
        // The queries are timed too, as libebur128 does part of its work, such as the gating, only
        // when the results are asked for.
        const auto start = ThreadClock::now();
        const double integrated = peer.Integrated();
        const double range = peer.Range();
        const double peak = peer.TruePeak();
        measured += ThreadClock::now() - start;
        Record(state, signalName, "libebur128", std::chrono::duration<double>(measured).count());
        state.counters["I"] = integrated;
        state.counters["LRA"] = range;
        // libebur128's peak is linear; 20·log10 turns it into dBTP like the engine's counter, e.g.
        // 0.5 gives about −6.02.
        state.counters["TP"] = 20 * std::log10(peak);
    }
}

// Prints the median rate of each measurer per signal; a signal lacking either measurer, as when a
// filter ran only one, is skipped, and a ratio above 1 means the engine was faster.
void PrintSummary() {
    std::printf("\n%-8s %20s %20s %8s\n", "signal", "engine frames/s", "libebur128 frames/s", "ratio");
    for (const auto& [signal, measurers] : framesPerSecond) {
        const auto engine = measurers.find("engine");
        const auto reference = measurers.find("libebur128");
        if (engine == measurers.end() || reference == measurers.end())
            continue;
        const double engineRate = Median(engine->second);
        const double referenceRate = Median(reference->second);
        std::printf("%-8s %20.0f %20.0f %7.2fx\n", signal.c_str(), engineRate, referenceRate,
                    engineRate / referenceRate);
    }
}

void Configure(benchmark::internal::Benchmark* benchmark) {
    // One iteration per repetition, since an iteration already runs the whole programme; manual
    // time makes only the measured spans count, and the five repetitions feed the medians.
    benchmark->UseManualTime()->Iterations(1)->Repetitions(5)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    Configure(benchmark::RegisterBenchmark("Engine/stereo", Engine, "stereo", "stereo"));
    Configure(benchmark::RegisterBenchmark("Libebur128/stereo", Libebur128, kLibebur128StereoMap, "stereo"));
    Configure(benchmark::RegisterBenchmark("Engine/5.1", Engine, "5.1-itu", "5.1"));
    Configure(benchmark::RegisterBenchmark("Libebur128/5.1", Libebur128, kLibebur128SurroundMap, "5.1"));
    // Stops with status 1 before any benchmark runs when initialisation fails.
    if (!InitializeWithShuffledRepetitions({argv, argv + argc}))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Printed last, from the rates that every repetition recorded.
    PrintSummary();
    return 0;
}
