// The worst audio block and the memory over 24 hours of measurement at 48 kHz in 512-frame blocks, with a
// reader thread taking history views as the editor does.
//
// Feeding 24 hours of audio through the whole analyzer would take many minutes (most of it the gated rescans
// of the growing block store), so the run has three legs:
//   1. 0 to 1 h: a stereo programme through the analyzer, one ProcessSample per sample, as the plug-in does.
//   2. 1 h to 24 h: the writes the analyzer makes, at its rate, straight into its stores: one history slot
//   per
//      10 ms and one value per block store per 100 ms, with values taken from the first hour.
//   3. 24 h to 24 h 6 min: the programme through the analyzer again, now with 24 hours of history, block
//   stores
//      and a range store of the size 24 hours give; six minutes cross at least one history segment.
// Each block's time is measured around its 512 calls (leg 2: around its writes). Beside it runs a peer: the
// same slot writes of leg 2 from 0 to 24 h into columns that double their storage by copying, as the
// histories grew before.

#include "bench/ProgrammeSignal.h"
#include "meter/engine/BlockStores.h"
#include "meter/engine/LoudnessAnalyzer.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kBlockFrames = 512;
constexpr int64_t kSlotFrames = kRate / 100;
constexpr int64_t kStoreFrames = kRate / 10;
constexpr int64_t kHour = 3600LL * kRate;
constexpr int64_t kDay = 24 * kHour;
constexpr int64_t kLastLeg = 6LL * 60 * kRate;
constexpr std::uint64_t kSeed = 0x5eed;

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Megabytes(double bytes) {
    return bytes / 1e6;
}

double ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The calling thread's processor time: unlike the wall clock, it leaves out the time that other programs on
// the machine took the processor away, but counts the kernel's work for the thread (page faults).
Clock::duration ThreadTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Times one block, by the wall clock and by the thread's processor time.
struct BlockTimer {
    Clock::time_point wall = Clock::now();
    Clock::duration thread = ThreadTime();
};

// The worst block of a leg by either clock, where the worst by processor time fell, and the 99th and 99.9th
// percentiles of the processor times (in steps of 10 µs), which tell a rare outlier from a cost that many
// blocks pay.
struct Worst {
    static constexpr double kBucketMilliseconds = 0.01;

    void Add(const BlockTimer& timer, int64_t position) {
        const double thread = Milliseconds(ThreadTime() - timer.thread);
        wallMilliseconds = std::max(wallMilliseconds, Milliseconds(Clock::now() - timer.wall));
        if (thread > threadMilliseconds) {
            threadMilliseconds = thread;
            atHours = static_cast<double>(position) / kHour;
        }
        const auto bucket = static_cast<size_t>(thread / kBucketMilliseconds);
        ++buckets[std::min(bucket, buckets.size() - 1)];
        ++blocks;
    }
    double Percentile(double fraction) const {
        int64_t below = 0;
        for (size_t b = 0; b < buckets.size(); ++b) {
            below += buckets[b];
            if (static_cast<double>(below) >= fraction * static_cast<double>(blocks))
                return static_cast<double>(b + 1) * kBucketMilliseconds;
        }
        return threadMilliseconds;
    }
    void Report(benchmark::State& state, const std::string& leg) const {
        state.counters["worst_" + leg + "_wall_ms"] = wallMilliseconds;
        state.counters["worst_" + leg + "_cpu_ms"] = threadMilliseconds;
        state.counters["worst_" + leg + "_cpu_at_h"] = atHours;
        state.counters["p99_" + leg + "_cpu_ms"] = Percentile(0.99);
        state.counters["p999_" + leg + "_cpu_ms"] = Percentile(0.999);
    }
    double wallMilliseconds = 0;
    double threadMilliseconds = 0;
    double atHours = 0;
    std::vector<int64_t> buckets = std::vector<int64_t>(10000); // up to 100 ms
    int64_t blocks = 0;
};

// The editor: every 8 ms a view with the latest 2000 slots of the three curves (the history graph), and about
// once a second the whole short-term history (the overview).
class EditorReader {
public:
    explicit EditorReader(const SlotHistory& history) : history(history), thread([this] { Run(); }) {}
    ~EditorReader() {
        done = true;
        thread.join();
    }
    int64_t Views() const { return views; }

private:
    void Run() {
        std::vector<float> curve(4096);
        while (!done) {
            {
                const SlotHistory::View view = history.Read();
                const int64_t count = std::min<int64_t>(2000, view.Size());
                const int64_t first = view.Size() - count;
                view.Momentary().Copy(first, count, curve.data());
                view.ShortTerm().Copy(first, count, curve.data() + 1000);
                view.TruePeak().Copy(first, count, curve.data() + 2000);
                if (views % 125 == 0) {
                    for (int64_t at = 0; at < view.Size(); at += 4096)
                        view.ShortTerm().Copy(at, std::min<int64_t>(4096, view.Size() - at), curve.data());
                }
                ++views;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
    }

    const SlotHistory& history;
    std::atomic<bool> done{false};
    std::atomic<int64_t> views{0};
    std::thread thread;
};

struct StereoBlock {
    StereoBlock() : pointers{left.data(), right.data()} {}
    std::vector<double> left = std::vector<double>(kBlockFrames);
    std::vector<double> right = std::vector<double>(kBlockFrames);
    double* pointers[2];
};

// Plays `frames` of the programme through the analyzer from its current position, block by block.
void Play(LoudnessAnalyzer& analyzer, ProgrammeSignal& signal, int64_t frames, Worst& worst) {
    StereoBlock block;
    for (int64_t done = 0; done < frames; done += kBlockFrames) {
        signal.Fill(block.pointers, kBlockFrames);
        const int64_t blockStart = analyzer.position;
        const BlockTimer timer;
        for (int i = 0; i < kBlockFrames; ++i) {
            analyzer.ProcessSample(block.pointers, i);
            ++analyzer.position;
        }
        worst.Add(timer, blockStart);
    }
}

double HistoryBytes(const LoudnessAnalyzer& analyzer) {
    return static_cast<double>(analyzer.histories.AllocatedBytes());
}

double StoreBytes(const LoudnessAnalyzer& analyzer) {
    return static_cast<double>(
        analyzer.momentaryBlockPowers.AllocatedBytes() + analyzer.shortTermBlockPowers.AllocatedBytes() +
        analyzer.rangePowers.AllocatedBytes() + analyzer.gatingPowers.AllocatedBytes());
}

void Day(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = Clock::now();
        auto analyzer = std::make_unique<LoudnessAnalyzer>(nullptr);
        analyzer->SetProcessingConfiguration(kRate, 2);
        analyzer->configurationChannelCount = 2;
        analyzer->channelConfiguration = Stereo;
        analyzer->Reset();
        ProgrammeSignal signal(2, kRate, kSeed);
        EditorReader reader(analyzer->histories);

        // Leg 1.
        Worst firstHour;
        Play(*analyzer, signal, kHour, firstHour);
        firstHour.Report(state, "0_1h");
        state.counters["rss_1h_MB"] = Megabytes(ResidentBytes());
        state.counters["histories_1h_MB"] = Megabytes(HistoryBytes(*analyzer));
        state.counters["block_stores_1h_MB"] = Megabytes(StoreBytes(*analyzer));

        // Leg 2: the first hour's values again and again.
        const int64_t hourSlots = analyzer->histories.Size();
        const std::vector<float> hourMomentary = analyzer->momentaryBlockPowers.Values();
        const std::vector<float> hourShortTerm = analyzer->shortTermBlockPowers.Values();
        Worst direct;
        for (int64_t position = kHour; position < kDay; position += kBlockFrames) {
            const BlockTimer timer;
            for (int64_t at = position; at < position + kBlockFrames; ++at) {
                if (at % kSlotFrames == 0) {
                    const int64_t slot = at / kSlotFrames;
                    SlotValues values = analyzer->histories.At(slot % hourSlots);
                    values.slotState = SlotValid;
                    analyzer->histories.Write(slot, values);
                }
                if (at % kStoreFrames == 0) {
                    const int64_t block = at / kStoreFrames;
                    const auto source = static_cast<size_t>(block) % hourMomentary.size();
                    analyzer->momentaryBlockPowers.Write(block, hourMomentary[source]);
                    analyzer->gatingPowers.Insert(hourMomentary[source]);
                    analyzer->shortTermBlockPowers.Write(block, hourShortTerm[source]);
                    // Grows as the range store does when every block is admitted.
                    analyzer->rangePowers.Insert(hourShortTerm[source]);
                }
            }
            direct.Add(timer, position);
        }
        direct.Report(state, "1_24h");

        // The gating multiset follows the momentary store written above; the sums as 24 hours of this
        // programme leave them.
        LoudnessAnalyzer::GatingStores stores;
        LoudnessAnalyzer::BuildStores(stores, analyzer->momentaryBlockPowers.Values(),
                                      analyzer->shortTermBlockPowers.Values(),
                                      analyzer->rangePowers.Values());
        analyzer->SwapStores(stores);
        analyzer->integratedSum *= 24;
        analyzer->integratedCount *= 24;
        analyzer->rangeSum *= 24;
        analyzer->rangeCount *= 24;
        analyzer->position = kDay;
        state.counters["rss_24h_MB"] = Megabytes(ResidentBytes());
        state.counters["histories_24h_MB"] = Megabytes(HistoryBytes(*analyzer));
        state.counters["block_stores_24h_MB"] = Megabytes(StoreBytes(*analyzer));

        // Leg 3.
        Worst lastLeg;
        Play(*analyzer, signal, kLastLeg, lastLeg);
        lastLeg.Report(state, "24h");
        state.counters["views"] = static_cast<double>(reader.Views());
        state.counters["slots"] = static_cast<double>(analyzer->histories.Size());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
}

// The five columns in storage that doubles by copying, all slots gaps at first: how the histories grew
// before.
class CopyingColumns {
public:
    void Write(int64_t index, const SlotValues& values) {
        if (index >= capacity) {
            const int64_t grown = std::max<int64_t>({index + 1, 2 * capacity, 1024});
            Grow(momentary, grown, SlotHistory::kGap.momentary);
            Grow(shortTerm, grown, SlotHistory::kGap.shortTerm);
            Grow(truePeak, grown, SlotHistory::kGap.truePeak);
            Grow(pauseFlags, grown, SlotHistory::kGap.pauseFlag);
            Grow(slotStates, grown, SlotHistory::kGap.slotState);
            capacity = grown;
        }
        momentary[index].store(values.momentary, std::memory_order_relaxed);
        shortTerm[index].store(values.shortTerm, std::memory_order_relaxed);
        truePeak[index].store(values.truePeak, std::memory_order_relaxed);
        pauseFlags[index].store(values.pauseFlag, std::memory_order_relaxed);
        slotStates[index].store(values.slotState, std::memory_order_relaxed);
    }
    double Bytes() const { return 20.0 * static_cast<double>(capacity); }

private:
    template <typename T> void Grow(std::unique_ptr<std::atomic<T>[]>& column, int64_t grown, T gap) {
        auto next = std::make_unique<std::atomic<T>[]>(static_cast<size_t>(grown));
        for (int64_t i = 0; i < grown; ++i)
            next[i].store(i < capacity ? column[i].load(std::memory_order_relaxed) : gap,
                          std::memory_order_relaxed);
        column = std::move(next);
    }

    int64_t capacity = 0;
    std::unique_ptr<std::atomic<float>[]> momentary, shortTerm, truePeak;
    std::unique_ptr<std::atomic<int32_t>[]> pauseFlags, slotStates;
};

// With 24 hours of history: a loop wrap that prepends an hour and then a day, a jump a day ahead, and a full
// reset with the first slot written again; each call timed by processor time.
void TimeJumps(benchmark::State& state, SlotHistory& history) {
    const int64_t hourSlots = kHour / kSlotFrames;
    auto time = [&](const char* name, auto call) {
        const Clock::duration start = ThreadTime();
        call();
        state.counters[name] = Milliseconds(ThreadTime() - start);
    };
    time("prepend_1h_cpu_ms", [&] { history.Prepend(hourSlots); });
    time("prepend_24h_cpu_ms", [&] { history.Prepend(24 * hourSlots); });
    time("jump_24h_ahead_cpu_ms", [&] { history.Write(history.Size() + 24 * hourSlots, SlotHistory::kGap); });
    time("reset_cpu_ms", [&] {
        history.Resize(0);
        history.Write(0, SlotHistory::kGap);
    });
}

template <typename History> void SlotWrites(benchmark::State& state) {
    for (auto _ : state) {
        const auto begin = Clock::now();
        auto history = std::make_unique<History>();
        Worst worst;
        Worst segmentStarts;
        const SlotValues values{-23, -23, -3, 0, SlotValid};
        for (int64_t position = 0; position < kDay; position += kBlockFrames) {
            const BlockTimer timer;
            bool firstOfSegment = false;
            for (int64_t at = position; at < position + kBlockFrames; ++at) {
                if (at % kSlotFrames == 0) {
                    history->Write(at / kSlotFrames, values);
                    firstOfSegment |= (at / kSlotFrames) % HistorySegment::kSlots == 0;
                }
            }
            // The blocks that begin a segment (and so allocate one in the segmented history) on their own.
            if (firstOfSegment)
                segmentStarts.Add(timer, position);
            worst.Add(timer, position);
        }
        worst.Report(state, "0_24h");
        segmentStarts.Report(state, "segment_start");
        if constexpr (std::is_same_v<History, SlotHistory>) {
            state.counters["bytes_24h_MB"] = Megabytes(static_cast<double>(history->AllocatedBytes()));
            TimeJumps(state, *history);
        } else {
            state.counters["bytes_24h_MB"] = Megabytes(history->Bytes());
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
}

void Configure(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
}

} // namespace

int main(int argc, char** argv) {
    Configure(benchmark::RegisterBenchmark("History/day_through_the_analyzer", Day));
    Configure(benchmark::RegisterBenchmark("SlotWrites/segmented", SlotWrites<SlotHistory>));
    Configure(benchmark::RegisterBenchmark("SlotWrites/copying_peer", SlotWrites<CopyingColumns>));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
