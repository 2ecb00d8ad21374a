// The meter plug-in's process call (transport playing, every display fed, 512-frame host blocks, 48 kHz)
// against libebur128 (integrated, loudness range and true peak) on the same generated programme, stereo and
// 5.1, with the editor closed and with an editor thread drawing the whole editor every 8 ms. Only the
// measuring calls are timed, in the measuring thread's processor time.
//
// Then a long run (--long-run-hours=H, 24 by default, 0 skips it): H hours of simulated audio through two
// meters in lock step, reporting per hour the worst block (the smaller of its two calls' times, which the
// machine's own hiccups rarely reach twice in a row) and the heap the measurement holds; at 1 hour and at the
// end, 20 s of real-time playing while other threads save the states every 2 s and load them again, then 20 s
// each while two threads save each meter at once, and while one saves it beside another that loads it as a
// host does, with the 99th percentile and the worst block of each.
//
// Last, the first process call of a session beside the calls that follow it, on 20 fresh pairs of meters.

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
#include <malloc.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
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

double Milliseconds(std::chrono::nanoseconds duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Bytes the heap holds now (small blocks and mapped ones): the measurement's growth is the difference.
double HeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Two meters fed the same blocks in lock step. A call that the machine slowed (another program, the
// hypervisor taking the processor away, which even the thread's processor time counts) slows one of the
// two; a stall of the meter's own, as both meters do the same work, slows both. So each block counts the
// smaller of its two calls' times, by the thread's processor time and by the wall clock.
struct MeterPair {
    MeterPair() : meters{MakeMeter(2), MakeMeter(2)} {}

    struct Times {
        ThreadClock::duration work;
        Clock::duration wall;
    };
    // `beforeCall(k)` runs (untimed) before meter k's call.
    template <typename BeforeCall> Times Process(HostBlock& block, BeforeCall beforeCall) {
        Times smaller{ThreadClock::duration::max(), Clock::duration::max()};
        for (int k = 0; k < 2; ++k) {
            beforeCall(k);
            auto& meter = meters[k];
            const auto start = Clock::now();
            const auto startWork = ThreadClock::now();
            meter->Process(block.in, block.out, kBlock);
            const auto work = ThreadClock::now() - startWork;
            const auto wall = Clock::now() - start;
            smaller.work = std::min(smaller.work, work);
            smaller.wall = std::min(smaller.wall, wall);
            largestSingle = std::max(largestSingle, work);
        }
        return smaller;
    }
    Times Process(HostBlock& block) {
        return Process(block, [](int) {});
    }
    std::unique_ptr<Corvane_Loudness_Meter> meters[2];
    ThreadClock::duration largestSingle{};
};

// The 99th percentile (in steps of 10 µs, up to 1 s) and the worst of per-block times.
class BlockTimes {
public:
    void Add(std::chrono::nanoseconds time) {
        const double ms = Milliseconds(time);
        worst_ = std::max(worst_, ms);
        ++buckets_[std::min(static_cast<size_t>(ms / kStep), buckets_.size() - 1)];
        ++count_;
    }
    double Percentile(double fraction) const {
        std::int64_t below = 0;
        for (size_t b = 0; b < buckets_.size(); ++b) {
            below += buckets_[b];
            if (static_cast<double>(below) >= fraction * static_cast<double>(count_))
                return static_cast<double>(b + 1) * kStep;
        }
        return worst_;
    }
    double Worst() const { return worst_; }
    std::int64_t Count() const { return count_; }

private:
    static constexpr double kStep = 0.01;
    std::vector<std::int64_t> buckets_ = std::vector<std::int64_t>(100000);
    double worst_ = 0;
    std::int64_t count_ = 0;
};

// What a host's other thread does with its meter's state at one step: save it, load the state another
// thread saved, or both as a host's load does (the state it replaces first, then the new one).
enum class StateCall { kSave, kLoad, kSaveThenLoad };

// A host's other thread for one meter of the pair: asked for a step, it makes the call its cycle holds for
// that step, and says when it begins and when it is done. A load takes the state that `other` saved: at an
// earlier step (kLoad), or at the same step once it is done (kSaveThenLoad).
class StateHelper {
public:
    StateHelper(Corvane_Loudness_Meter& meter, std::vector<StateCall> cycle)
        : meter_(meter), cycle_(std::move(cycle)), thread_([this] { Run(); }) {}
    ~StateHelper() {
        stop_ = true;
        thread_.join();
    }
    void Request(int step) { requested_.store(step); }
    bool Begun(int step) const { return begun_.load() >= step; }
    bool Done(int step) const { return done_.load() >= step; }

    StateHelper* other = nullptr;
    double longestSave = 0;
    double longestLoad = 0;
    double stateBytes = 0;
    bool failed = false;

private:
    void Run() {
        int step = 0;
        while (!stop_.load()) {
            if (requested_.load() == step) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            ++step;
            begun_.store(step);
            const auto start = Clock::now();
            const StateCall call = cycle_[static_cast<size_t>(step - 1) % cycle_.size()];
            if (call == StateCall::kSave) {
                chunk_ = std::make_unique<StateChunk>();
                failed |= !meter_.SaveState(chunk_.get());
                longestSave = std::max(longestSave, Milliseconds(Clock::now() - start));
                stateBytes = chunk_->Size();
            } else {
                if (call == StateCall::kSaveThenLoad) {
                    StateChunk previous;
                    failed |= !meter_.SaveState(&previous);
                    while (!other->Done(step))
                        std::this_thread::sleep_for(std::chrono::microseconds(50));
                }
                const StateChunk& saved = *other->chunk_;
                failed |= meter_.LoadState(&saved, 0) != saved.Size();
                longestLoad = std::max(longestLoad, Milliseconds(Clock::now() - start));
            }
            done_.store(step);
        }
    }

    Corvane_Loudness_Meter& meter_;
    const std::vector<StateCall> cycle_;
    std::unique_ptr<StateChunk> chunk_;
    std::atomic<int> requested_{0};
    std::atomic<int> begun_{0};
    std::atomic<int> done_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The host's other threads for each meter of the pair, and the calls each makes in a cycle. A load takes the
// state that the first thread of the other meter saved (the meters are alike, so the measurement goes on).
struct StateOverlap {
    const char* name;
    std::vector<std::vector<StateCall>> threads;
};
const StateOverlap kSaveThenLoad{"a save, then a load", {{StateCall::kSave, StateCall::kLoad}}};
const StateOverlap kTwoSaves{"two saves at once", {{StateCall::kSave}, {StateCall::kSave}}};
const StateOverlap kSaveBesideLoad{"a save beside a host's load (which saves first)",
                                   {{StateCall::kSave}, {StateCall::kSaveThenLoad}}};

// Plays the pair in real time (a block every 10.67 ms) for `seconds` while every 2 s the helpers of each
// meter make the calls of a cycle of the overlap, a step of the cycle at a time. Each step's calls begin just
// before the audio thread's call of that meter, the second meter's once the first meter's call returned, so
// whatever they hold the audio thread for shows in both calls and in the smaller of the two. A call that
// waits for the lock does not run: the wall clock shows the wait.
void SaveAndLoadWhilePlaying(MeterPair& pair, ProgrammeSignal& signal, HostBlock& block, double seconds,
                             const StateOverlap& overlap, const char* when) {
    std::vector<std::unique_ptr<StateHelper>> helpers[2];
    for (int k = 0; k < 2; ++k) {
        for (const std::vector<StateCall>& cycle : overlap.threads)
            helpers[k].push_back(std::make_unique<StateHelper>(*pair.meters[k], cycle));
    }
    for (int k = 0; k < 2; ++k) {
        for (auto& helper : helpers[k])
            helper->other = helpers[1 - k].front().get();
    }
    auto allDone = [&](int step) {
        for (const auto& meterHelpers : helpers) {
            for (const auto& helper : meterHelpers) {
                if (!helper->Done(step))
                    return false;
            }
        }
        return true;
    };
    const auto cycleSteps = static_cast<int>(overlap.threads.front().size());
    BlockTimes work;
    BlockTimes wall;
    const auto blockTime = std::chrono::nanoseconds(1000000000LL * kBlock / kRate);
    const auto period = std::chrono::seconds(2);
    const auto start = Clock::now();
    auto nextCycle = start + period;
    int step = 0;
    const auto blocks = static_cast<std::int64_t>(seconds * kRate / kBlock);
    for (std::int64_t b = 0; b < blocks; ++b) {
        const bool due = allDone(step) && (step % cycleSteps != 0 || Clock::now() >= nextCycle);
        if (due) {
            if (step % cycleSteps == 0)
                nextCycle += period;
            ++step;
        }
        auto beginStep = [&](int k) {
            if (!due)
                return;
            for (auto& helper : helpers[k])
                helper->Request(step);
            const auto asked = Clock::now();
            for (auto& helper : helpers[k]) {
                while (!helper->Begun(step) && Clock::now() - asked < std::chrono::milliseconds(100))
                    std::this_thread::yield();
            }
            // Time for the helpers to reach the meter's lock.
            for (const auto begun = Clock::now(); Clock::now() - begun < std::chrono::microseconds(50);) {
            }
        };
        signal.Fill(block.pointers.data(), kBlock);
        const MeterPair::Times times = pair.Process(block, beginStep);
        work.Add(times.work);
        wall.Add(times.wall);
        std::this_thread::sleep_until(start + blockTime * (b + 1));
    }
    while (!allDone(step))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    double longestSave = 0;
    double longestLoad = 0;
    bool failed = false;
    for (const auto& meterHelpers : helpers) {
        for (const auto& helper : meterHelpers) {
            longestSave = std::max(longestSave, helper->longestSave);
            longestLoad = std::max(longestLoad, helper->longestLoad);
            failed |= helper->failed;
        }
    }
    const double overBlock = Milliseconds(blockTime);
    std::printf("  %s while playing, %s: %d cycles in %.0f s; process call (smaller of the two) p99 %.3f ms, "
                "worst %.3f ms by the wall clock%s (processor time: p99 %.3f ms, worst %.3f ms); a whole save "
                "took up to %.1f ms, a load %.1f ms; state %.1f MB%s\n",
                overlap.name, when, (step + cycleSteps - 1) / cycleSteps, seconds, wall.Percentile(0.99),
                wall.Worst(), wall.Worst() > overBlock ? " (OVER THE BLOCK PERIOD)" : "",
                work.Percentile(0.99), work.Worst(), longestSave, longestLoad,
                helpers[0].front()->stateBytes / 1e6, failed ? " (A SAVE OR LOAD FAILED)" : "");
    std::fflush(stdout);
}

// The overlaps of saves and loads, one after the other.
void SavesAndLoadsWhilePlaying(MeterPair& pair, ProgrammeSignal& signal, HostBlock& block, const char* when) {
    for (const StateOverlap* overlap : {&kSaveThenLoad, &kTwoSaves, &kSaveBesideLoad})
        SaveAndLoadWhilePlaying(pair, signal, block, 20, *overlap, when);
}

// The first process call of a session beside the calls that follow it: fresh pairs of meters set up as a host
// sets them up (rate, block size, processing reset) and played, each pair's calls counted at the smaller of
// its two meters' times. Before each pair the heap hands its free memory back to the system, so that the
// pair's memory is as fresh as in a host's new session rather than pages an earlier pair already touched.
void FirstCalls(int sessions) {
    std::vector<double> first;
    std::vector<double> later;
    for (int s = 0; s < sessions; ++s) {
        malloc_trim(0);
        MeterPair pair;
        ProgrammeSignal signal(2, kRate, kSeed);
        HostBlock block(2);
        signal.Fill(block.pointers.data(), kBlock);
        first.push_back(Milliseconds(pair.Process(block).work));
        std::vector<double> calls;
        for (int b = 0; b < 99; ++b) {
            signal.Fill(block.pointers.data(), kBlock);
            calls.push_back(Milliseconds(pair.Process(block).work));
        }
        later.push_back(Median(calls));
    }
    std::printf(
        "\nfirst process call of a session (%d fresh pairs of meters, stereo, 48 kHz, %d-frame blocks; per "
        "pair the smaller of the two calls, processor time): median %.3f ms, worst %.3f ms; the next 99 "
        "calls: median %.3f ms, worst pair's median %.3f ms\n",
        sessions, kBlock, Median(first), *std::max_element(first.begin(), first.end()), Median(later),
        *std::max_element(later.begin(), later.end()));
    std::fflush(stdout);
}

void LongRun(double hours) {
    const double blockTime = 1000.0 * kBlock / kRate;
    std::printf("\nlong run: %.0f h of stereo at 48 kHz in %d-frame blocks (a block is %.2f ms of audio), two "
                "meters in lock step; per block the smaller of the two calls' times\n",
                hours, kBlock, blockTime);
    std::fflush(stdout);
    const double heapBefore = HeapBytes();
    MeterPair pair;
    const double heapEmpty = HeapBytes();
    ProgrammeSignal signal(2, kRate, kSeed);
    HostBlock block(2);
    const auto blocks = static_cast<std::int64_t>(hours * 3600 * kRate / kBlock);
    const std::int64_t blocksPerHour = 3600LL * kRate / kBlock;
    const std::int64_t blocksPerMinute = 60LL * kRate / kBlock;
    MeterPair::Times hourWorst{};
    MeterPair::Times worst{};
    std::int64_t hourWorstBlock = 0;
    std::int64_t worstBlock = 0;
    std::int64_t overBudget = 0; // blocks whose smaller call took more than 1 ms of processor time
    ThreadClock::duration firstBlock{};
    const auto started = Clock::now();
    for (std::int64_t b = 1; b <= blocks; ++b) {
        // The programme repeats its first minute, so that generating it does not dominate the run.
        if (b % blocksPerMinute == 1)
            signal = ProgrammeSignal(2, kRate, kSeed);
        signal.Fill(block.pointers.data(), kBlock);
        const MeterPair::Times times = pair.Process(block);
        if (b == 1)
            firstBlock = times.work;
        if (times.work > hourWorst.work)
            hourWorstBlock = b;
        hourWorst.work = std::max(hourWorst.work, times.work);
        hourWorst.wall = std::max(hourWorst.wall, times.wall);
        overBudget += times.work > std::chrono::milliseconds(1);
        if (b % blocksPerHour == 0 || b == blocks) {
            const double measurement = (HeapBytes() - heapEmpty) / 2;
            std::printf("  hour %5.2f: worst block %.3f ms of processor time at %.3f h (wall clock %.3f ms); "
                        "largest single call so far %.3f ms; measurement %.1f MB per meter; %.0f s\n",
                        static_cast<double>(b) / blocksPerHour, Milliseconds(hourWorst.work),
                        static_cast<double>(hourWorstBlock) / blocksPerHour, Milliseconds(hourWorst.wall),
                        Milliseconds(pair.largestSingle), measurement / 1e6,
                        std::chrono::duration<double>(Clock::now() - started).count());
            std::fflush(stdout);
            if (hourWorst.work > worst.work)
                worstBlock = hourWorstBlock;
            worst.work = std::max(worst.work, hourWorst.work);
            worst.wall = std::max(worst.wall, hourWorst.wall);
            hourWorst = {};
            if (b == blocksPerHour)
                SavesAndLoadsWhilePlaying(pair, signal, block, "at 1 h");
        }
    }
    std::printf("  worst block: %.3f ms of processor time at %.3f h (wall clock %.3f ms; budget %.2f ms, "
                "target 1 ms); the first block %.3f ms; %lld blocks over 1 ms; measurement %.1f MB per meter "
                "(meters without measurement %.1f MB each)\n",
                Milliseconds(worst.work), static_cast<double>(worstBlock) / blocksPerHour,
                Milliseconds(worst.wall), blockTime, Milliseconds(firstBlock),
                static_cast<long long>(overBudget), (HeapBytes() - heapEmpty) / 2e6,
                (heapEmpty - heapBefore) / 2e6);
    SavesAndLoadsWhilePlaying(pair, signal, block, "at the end");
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
    // After the long run, whose own first call then meets a heap as fresh as a host's.
    FirstCalls(20);
    return 0;
}
