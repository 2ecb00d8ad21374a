// The meter plug-in's process call (transport playing, every display fed, 512-frame host blocks, 48 kHz)
// against libebur128 (integrated, loudness range and true peak) on the same generated programme, stereo and
// 5.1, with the editor closed and with an editor thread drawing the whole editor every 8 ms. Only the
// measuring calls are timed, in the measuring thread's processor time.
//
// Then a long run (--long-run-hours=H, 24 by default, 0 skips it): H hours of simulated audio through one
// meter, reporting the worst single process call, the memory the histories hold, the saved state's size at
// 1 hour and at the end, and how long saving and loading hold the plug-in lock.

#include "bench/BenchmarkRun.h"
#include "bench/Libebur128Peer.h"
#include "bench/ProgrammeSignal.h"
#include "framework/graphics/IGraphics.h"
#include "meter/Corvane_Loudness_Meter.h"
#include "platform/Headless.h"
#include "tools/measure/ThreadClock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 512;
constexpr std::int64_t kFrames = 2LL * 60 * kRate;
constexpr std::uint64_t kSeed = 0x5eed;

using Clock = std::chrono::steady_clock;

std::map<std::string, std::map<std::string, std::vector<double>>> framesPerSecond;

// Host buffers of one block, filled from the programme.
struct HostBlock {
    explicit HostBlock(int channels)
        : in(static_cast<size_t>(channels), std::vector<double>(kBlock)),
          out(static_cast<size_t>(channels), std::vector<double>(kBlock)) {
        for (auto& channel : in)
            pointers.push_back(channel.data());
    }
    std::vector<std::vector<double>> in;
    std::vector<std::vector<double>> out;
    std::vector<double*> pointers;
};

void Record(benchmark::State& state, const std::string& signal, const char* measurer, double seconds) {
    state.SetIterationTime(seconds);
    const double rate = static_cast<double>(kFrames) / seconds;
    framesPerSecond[signal][measurer].push_back(rate);
    state.counters["frames/s"] = rate;
}

// The GUI scale's settings file goes to a home folder of the benchmark's own.
void UseTemporaryHome() {
    char pattern[] = "/tmp/corvane-bench-home-XXXXXX";
    if (const char* home = mkdtemp(pattern)) {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
    }
}

std::unique_ptr<Corvane_Loudness_Meter> MakeMeter(int channels) {
    auto meter = std::make_unique<Corvane_Loudness_Meter>();
    meter->ParameterAt(13)->Set(channels == 6 ? 3 : 1); // "5.1 ITU" or "Stereo"
    meter->Prepare(kRate, channels, kBlock);
    meter->transport.playing = true;
    return meter;
}

// Draws the whole editor every 8 ms, as the editor's timer would, until stopped.
class EditorThread {
public:
    explicit EditorThread(IGraphics* editor)
        : thread_([this, editor] {
              while (!stop_.load()) {
                  IRECT all{0, 0, editor->Width(), editor->Height()};
                  editor->Draw(&all);
                  std::this_thread::sleep_for(std::chrono::milliseconds(8));
              }
          }) {}
    ~EditorThread() {
        stop_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void Meter(benchmark::State& state, int channels, bool editorOpen, const std::string& signalName) {
    for (auto _ : state) {
        auto meter = MakeMeter(channels);
        std::unique_ptr<EditorThread> editor;
        if (editorOpen)
            editor = std::make_unique<EditorThread>(meter->Editor());
        ProgrammeSignal signal(channels, kRate, kSeed);
        HostBlock block(channels);
        ThreadClock::duration measured{};
        for (std::int64_t done = 0; done < kFrames; done += kBlock) {
            signal.Fill(block.pointers.data(), kBlock);
            const auto start = ThreadClock::now();
            meter->Process(block.in, block.out, kBlock);
            measured += ThreadClock::now() - start;
        }
        editor.reset();
        Record(state, signalName, editorOpen ? "meter, editor open" : "meter",
               std::chrono::duration<double>(measured).count());
        state.counters["I"] = meter->analyzer.integratedLoudness;
        state.counters["LRA"] = meter->analyzer.loudnessRange;
    }
}

void Libebur128(benchmark::State& state, const std::vector<int>& channelMap, const std::string& signalName) {
    for (auto _ : state) {
        Libebur128Peer peer(channelMap, kRate, kBlock);
        ProgrammeSignal signal(peer.ChannelCount(), kRate, kSeed);
        HostBlock block(peer.ChannelCount());
        ThreadClock::duration measured{};
        for (std::int64_t done = 0; done < kFrames; done += kBlock) {
            signal.Fill(block.pointers.data(), kBlock);
            peer.Interleave(block.pointers.data(), kBlock);
            const auto start = ThreadClock::now();
            peer.Add(kBlock);
            measured += ThreadClock::now() - start;
        }
        const auto start = ThreadClock::now();
        const double integrated = peer.Integrated();
        const double range = peer.Range();
        measured += ThreadClock::now() - start;
        Record(state, signalName, "libebur128", std::chrono::duration<double>(measured).count());
        state.counters["I"] = integrated;
        state.counters["LRA"] = range;
    }
}

void PrintSummary() {
    std::printf("\n%-8s %-20s %16s %16s %8s\n", "signal", "measurer", "frames/s", "libebur128", "ratio");
    for (const auto& [signal, measurers] : framesPerSecond) {
        const auto reference = measurers.find("libebur128");
        if (reference == measurers.end())
            continue;
        const double referenceRate = Median(reference->second);
        for (const auto& [measurer, rates] : measurers) {
            if (measurer == "libebur128")
                continue;
            const double rate = Median(rates);
            std::printf("%-8s %-20s %16.0f %16.0f %7.2fx\n", signal.c_str(), measurer.c_str(), rate,
                        referenceRate, rate / referenceRate);
        }
    }
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Bytes the meter's measurement holds: the history segments and directories and the block stores.
std::int64_t MeasurementBytes(const Corvane_Loudness_Meter& meter) {
    const LoudnessAnalyzer& a = meter.analyzer;
    return a.histories.AllocatedBytes() +
           static_cast<std::int64_t>((a.momentaryBlockPowers.capacity() + a.shortTermBlockPowers.capacity() +
                                      a.rangePowers.capacity()) *
                                     sizeof(float));
}

std::int64_t ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return static_cast<std::int64_t>(resident) * 4096;
}

// Saves the state and loads it into a second meter, each under its plug-in lock, and reports both times.
void ReportState(Corvane_Loudness_Meter& meter, const char* when) {
    StateChunk chunk;
    auto start = Clock::now();
    const bool saved = meter.SaveState(&chunk);
    const double saving = Milliseconds(Clock::now() - start);
    Corvane_Loudness_Meter other;
    start = Clock::now();
    const int32_t end = other.LoadState(&chunk, 0);
    const double loading = Milliseconds(Clock::now() - start);
    std::printf("  %s: state %.1f MB (%s), saving held the lock %.1f ms, loading %.1f ms (%s)\n", when,
                chunk.Size() / 1e6, saved ? "saved" : "SAVE FAILED", saving, loading,
                end == chunk.Size() ? "loaded" : "LOAD FAILED");
}

void LongRun(double hours) {
    const double blockTime = 1000.0 * kBlock / kRate;
    std::printf("\nlong run: %.0f h of stereo at 48 kHz in %d-frame blocks (a block is %.2f ms of audio)\n",
                hours, kBlock, blockTime);
    std::fflush(stdout);
    auto meter = MakeMeter(2);
    ProgrammeSignal signal(2, kRate, kSeed);
    HostBlock block(2);
    const auto blocks = static_cast<std::int64_t>(hours * 3600 * kRate / kBlock);
    const std::int64_t blocksPerHour = 3600LL * kRate / kBlock;
    // Wall-clock time, which includes whatever else the machine ran meanwhile, and the thread's processor
    // time.
    Clock::duration worst{};
    Clock::duration hourWorst{};
    ThreadClock::duration worstWork{};
    ThreadClock::duration hourWorstWork{};
    std::int64_t worstBlock = 0;
    for (std::int64_t b = 1; b <= blocks; ++b) {
        // The programme repeats its first minute, so that generating it does not dominate the run.
        if (b % (60LL * kRate / kBlock) == 1) {
            signal = ProgrammeSignal(2, kRate, kSeed);
        }
        signal.Fill(block.pointers.data(), kBlock);
        const auto start = Clock::now();
        const auto startWork = ThreadClock::now();
        meter->Process(block.in, block.out, kBlock);
        const auto work = ThreadClock::now() - startWork;
        const auto took = Clock::now() - start;
        worst = std::max(worst, took);
        hourWorst = std::max(hourWorst, took);
        if (work > worstWork) {
            worstWork = work;
            worstBlock = b;
        }
        hourWorstWork = std::max(hourWorstWork, work);
        if (b % blocksPerHour == 0) {
            std::printf("  hour %2lld: worst call %.3f ms of processor time (%.3f ms of wall-clock time), "
                        "measurement %.1f MB, resident %.1f MB\n",
                        static_cast<long long>(b / blocksPerHour), Milliseconds(hourWorstWork),
                        Milliseconds(hourWorst), MeasurementBytes(*meter) / 1e6, ResidentBytes() / 1e6);
            std::fflush(stdout);
            hourWorst = {};
            hourWorstWork = {};
            if (b == blocksPerHour)
                ReportState(*meter, "at 1 h");
        }
    }
    std::printf(
        "  worst single call: %.3f ms of processor time at %.2f h, %.3f ms of wall-clock time (budget "
        "%.2f ms), measurement %.1f MB\n",
        Milliseconds(worstWork), static_cast<double>(worstBlock) / blocksPerHour, Milliseconds(worst),
        blockTime, MeasurementBytes(*meter) / 1e6);
    ReportState(*meter, "at the end");
}

void Configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    platform::headless::Install();
    UseTemporaryHome();
    double hours = 24;
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--long-run-hours=", 17) == 0)
            hours = std::atof(argv[i] + 17);
        else
            arguments.push_back(argv[i]);
    }
    for (const auto& [name, channels, map] :
         {std::tuple{"stereo", 2, kLibebur128StereoMap}, std::tuple{"5.1", 6, kLibebur128SurroundMap}}) {
        const std::string signal = name;
        Configure(benchmark::RegisterBenchmark(("Meter/" + signal).c_str(), Meter, channels, false, signal));
        Configure(benchmark::RegisterBenchmark(("MeterEditorOpen/" + signal).c_str(), Meter, channels, true,
                                               signal));
        Configure(benchmark::RegisterBenchmark(("Libebur128/" + signal).c_str(), Libebur128, map, signal));
    }
    if (!InitializeWithShuffledRepetitions(arguments))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    if (hours > 0)
        LongRun(hours);
    return 0;
}
