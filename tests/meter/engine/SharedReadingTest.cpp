// The editor's thread reads the histories and the tracker's position while the audio thread measures,
// appends, rewrites, extends at the front and resets, without the plug-in lock.
#include "framework/RecursiveLock.h"
#include "meter/engine/LoudnessAnalyzer.h"
#include "meter/engine/TransportTracker.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Reads every slot of every column of one view; returns false on a value no writer ever stores (the test's
// signal stays below −5 LUFS and −5 dBTP, so also a slot that was never written fails).
bool ReadWholeHistory(const SlotHistory& history, int64_t& slotsRead) {
    const SlotHistory::View view = history.Read();
    const auto momentary = view.Momentary();
    const auto shortTerm = view.ShortTerm();
    const auto truePeak = view.TruePeak();
    const auto pauseFlags = view.PauseFlags();
    const auto states = view.SlotStates();
    for (int64_t i = 0; i < view.Size(); ++i) {
        // Each element once: a slot may be rewritten between two reads of it.
        const float m = momentary[i], s = shortTerm[i], t = truePeak[i];
        const int32_t pause = pauseFlags[i], state = states[i];
        const bool loudnessOk = m >= -100 && m < -5 && s >= -100 && s < -5 && t >= -100 && t < -5;
        const bool flagsOk = (pause == 0 || pause == 1) && state >= SlotWarmingUp && state <= SlotEmpty;
        if (!loudnessOk || !flagsOk)
            return false;
    }
    slotsRead += view.Size();
    return true;
}

TEST(SharedReading, HistoriesStayReadableWhileTheAudioThreadWritesAndResets) {
    ScriptedEffect effect;
    LoudnessAnalyzer analyzer(&effect);
    Configure(analyzer, 8000, 1, Mono); // 80-sample slots: many slots per second of audio
    analyzer.modeElapsed = false;
    analyzer.modeTimeCode = true;
    std::atomic<bool> done{false};
    std::atomic<int64_t> passes{0};

    std::thread audio([&] {
        constexpr int32_t kBlock = 256;
        double block[kBlock];
        const double* inputs[] = {block};
        int64_t played = 0;
        // At least 1500 blocks, and on until the reader has overlapped with it for a while.
        for (int32_t b = 0; b < 1500 || (passes < 200 && b < 1000000); ++b) {
            RecursiveLockGuard guard(effect.PluginLock()); // as the binding holds it for a block
            for (int32_t i = 0; i < kBlock; ++i)
                block[i] = 0.3 * Sine(440, 8000, played + i);
            for (int32_t i = 0; i < kBlock; ++i) {
                analyzer.ProcessSample(inputs, i);
                ++analyzer.position;
            }
            played += kBlock;
            if (b % 400 == 399)
                analyzer.Reset();
            if (b % 150 == 75) { // a loop wrap: back over measured slots, and room made at the front
                analyzer.position /= 2;
                analyzer.ResetWindows();
                analyzer.PrependHistory(b * 40);
            }
        }
        done = true;
    });
    std::thread resetButton([&] {
        while (!done) {
            analyzer.Reset(); // takes the plug-in lock itself
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    bool consistent = true;
    int64_t slotsRead = 0;
    while (!done) {
        consistent &= ReadWholeHistory(analyzer.histories, slotsRead);
        ++passes;
    }
    audio.join();
    resetButton.join();
    EXPECT_TRUE(consistent);
    EXPECT_GT(slotsRead, 0);
}

// Reads a view through Copy in chunks that straddle segment boundaries; false on a value no writer stores.
// Each column is checked on its own: a view from before a shrink may see a reused segment rewritten between
// the copy of one column and the next, so a slot's columns need not come from the same write.
bool CopyWholeHistory(const SlotHistory& history) {
    const SlotHistory::View view = history.Read();
    float momentary[4099];
    int32_t states[4099];
    for (int64_t first = 0; first < view.Size(); first += 4099) {
        const int64_t count = std::min<int64_t>(4099, view.Size() - first);
        view.Momentary().Copy(first, count, momentary);
        view.SlotStates().Copy(first, count, states);
        for (int64_t i = 0; i < count; ++i) {
            const bool momentaryStored = momentary[i] == -100 || (momentary[i] >= -90 && momentary[i] <= -10);
            const bool stateStored = states[i] == SlotEmpty || states[i] == SlotValid;
            if (!momentaryStored || !stateStored)
                return false;
        }
    }
    return true;
}

TEST(SharedReading, ViewsStayReadableWhileSegmentsAreAddedPrependedAndReused) {
    SlotHistory history;
    constexpr int64_t kSegment = HistorySegment::kSlots;
    std::atomic<bool> done{false};
    std::atomic<int64_t> passes{0};
    std::thread writer([&] {
        for (int64_t round = 0; round < 4 || (passes < 20 && round < 1000); ++round) {
            const int64_t start = history.Size();
            for (int64_t i = start; i < start + 2 * kSegment + kSegment / 2; ++i)
                history.Write(i, {-10.0f - static_cast<float>(i % 80), -20, -30, 0, SlotValid});
            history.Prepend(kSegment + 1000 * round);
            history.Write(history.Size() + 3 * kSegment, {-50, -20, -30, 0, SlotValid}); // a far jump
            history.Resize(round % 2 == 0 ? 10 : history.Size() / 2); // a reset, or a shorter history
        }
        done = true;
    });
    bool consistent = true;
    while (!done) {
        consistent &= CopyWholeHistory(history);
        ++passes;
    }
    writer.join();
    EXPECT_TRUE(consistent);
    EXPECT_TRUE(CopyWholeHistory(history));
}

// A load exchanges the whole history for a shorter or a longer one while the editor opens views: a view's
// length must never reach past the storage it pairs it with (the short history's directory has no entry
// for the long one's last slot).
TEST(SharedReading, ViewsStayReadableWhileHistoriesAreExchanged) {
    SlotHistory history;
    SlotHistory other;
    const SlotValues value{-10, -20, -30, 0, SlotValid};
    history.Write(5 * HistorySegment::kSlots + 7, value);
    other.Write(0, value);
    std::atomic<bool> done{false};
    std::atomic<int64_t> views{0};
    std::thread loader([&] {
        for (int32_t round = 0; round < 20000 || (views < 1000 && round < 1000000); ++round)
            history.Exchange(other);
        done = true;
    });
    bool readable = true;
    while (!done) {
        const SlotHistory::View view = history.Read();
        // The last slot of either history, or (a view that paired the old length with the new storage) a
        // slot of the other one: written, or a gap.
        if (view.Size() > 0) {
            const int32_t state = view.SlotStates()[view.Size() - 1];
            readable &= state == SlotValid || state == SlotEmpty;
        }
        ++views;
    }
    loader.join();
    EXPECT_TRUE(readable);
}

TEST(SharedReading, TrackerFieldsAreReadWhileTheAudioThreadAdvancesThem) {
    ScriptedEffect effect;
    effect.SetSampleRate(48000);
    TransportTracker tracker(&effect);
    tracker.modeElapsed = false;
    tracker.modeTimeCode = true;
    effect.host.playing = true;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int32_t b = 0; b < 2000; ++b) {
            RecursiveLockGuard guard(effect.PluginLock());
            effect.host.musicalPosition = b * 64 / 24000.0;
            tracker.Update(64);
            for (int32_t i = 0; i < 64; ++i) {
                if (tracker.IsRunning())
                    tracker.AdvancePosition();
            }
        }
        done = true;
    });
    int64_t sum = 0;
    while (!done) {
        // What the history graphs read, and the reset button's restart.
        sum += tracker.position + tracker.runningHostPosition + tracker.startSecondsOfDay;
        sum += tracker.playing + tracker.modeTimeCode + tracker.IsRunning();
        tracker.Restart();
    }
    audio.join();
    EXPECT_GE(sum, 0);
}

} // namespace
