// The audio thread measures and applies parameter changes (standards, relative scale, the settings panel)
// while the editor thread draws the whole editor and relays it out.
#include "MeterFixture.h"

#include "framework/graphics/IGraphics.h"
#include "meter/display/MeterParameters.h"
#include "platform/Headless.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(MeterThreads, ReactionsOnTheAudioThreadWhileTheEditorDrawsAndRelaysOut) {
    platform::headless::Install();
    TemporaryHome home;
    auto meter = std::make_unique<Corvane_Loudness_Meter>();
    meter->Prepare(48000, 2, 256);
    meter->transport.playing = true;
    std::atomic<bool> stop{false};
    std::atomic<int32_t> blocks{0};

    std::thread audio([&] {
        std::vector<std::vector<double>> in(2, std::vector<double>(256));
        std::vector<std::vector<double>> out(2, std::vector<double>(256));
        for (int32_t block = 0; !stop.load() || block < 50; ++block) {
            for (int32_t f = 0; f < 256; ++f)
                in[0][f] = in[1][f] = 0.3 * std::sin(0.13 * (block * 256 + f));
            // Changes that arrive with the block, applied on the audio thread as the VST3 binding does.
            const std::pair<int32_t, double> changes[] = {{kParamLoudnessStandard, block % 7},
                                                          {kParamRelativeScale, (block / 3) % 2},
                                                          {kParamSettings, (block / 5) % 2}};
            const auto& [index, value] = changes[block % 3];
            {
                RecursiveLockGuard guard(meter->PluginLock());
                meter->ParameterAt(index)->Set(value);
                meter->OnParameterChanged(index);
            }
            meter->Process(in, out, 256);
            blocks.fetch_add(1);
        }
    });

    IGraphics* editor = meter->Editor();
    int32_t captions = 0;
    for (int32_t frame = 0; frame < 40; ++frame) {
        const bool large = frame % 2 == 1;
        editor->Resize(large ? 1200 : 935, large ? 700 : 575);
        meter->OnGUIResizeLayout(0, large ? 1200 : 935, large ? 700 : 575);
        IRECT all{0, 0, editor->Width(), editor->Height()};
        editor->Draw(&all);
        const char* caption = meter->UnitCaption();
        captions += std::strlen(caption) == 2 || std::strlen(caption) == 4;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(captions, 40);
    EXPECT_GE(blocks.load(), 50);
}

} // namespace

// Two host threads set processing up one right after the other: the thread that set the first rate reads it
// and, while it makes the windows' rings without the plug-in lock, the other sets a second rate and resets.
// The reset that ends last applies the rate the host set last, so the framework, the measurement and the
// displays agree on it.
TEST(MeterThreads, ProcessingResetsOnTwoThreadsEndAtTheRateSetLast) {
    platform::headless::Install();
    TemporaryHome home;
    auto meter = std::make_unique<Corvane_Loudness_Meter>();
    meter->Prepare(48000, 2, 512);
    std::thread first;
    {
        RecursiveLockGuard guard(meter->PluginLock());
        meter->SetSampleRate(96000);
        first = std::thread([&] { meter->OnProcessingReset(); });
        // Time for the first reset to read its rate and wait for the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        meter->SetSampleRate(44100);
        meter->OnProcessingReset();
    }
    first.join();
    EXPECT_EQ(meter->SampleRate(), 44100);
    EXPECT_EQ(meter->MeterSampleRate(), 44100);
    EXPECT_EQ(meter->analyzer.sampleRate, 44100);
}

namespace {

// A meter in Time Code mode without automatic reset, its transport playing: a locate far ahead makes a long
// history of a few blocks.
std::unique_ptr<Corvane_Loudness_Meter> PlayingTimeCodeMeter(int32_t blockSize) {
    auto meter = std::make_unique<Corvane_Loudness_Meter>();
    meter->Prepare(48000, 2, blockSize);
    meter->ParameterAt(kParamHistoryMode)->Set(TimeCode);
    meter->OnParameterChanged(kParamHistoryMode);
    meter->ParameterAt(kParamAutoReset)->Set(0);
    meter->OnParameterChanged(kParamAutoReset);
    meter->transport.playing = true;
    return meter;
}

} // namespace

// The audio thread plays a programme in Time Code mode over a history that reaches 5 minutes ahead, so that
// every block rewrites slots and blocks (and, looping back, the range store) that a save copies without the
// lock, while two other threads save again and again. Every save must be the state of one moment between
// two blocks: replayed on a second meter without threads, each thread's saves are met, in order, by the
// states after some blocks.
TEST(MeterThreads, ASaveWhileAudioPlaysIsTheStateOfOneMoment) {
    platform::headless::Install();
    TemporaryHome home;
    constexpr int32_t kBlocks = 900;
    constexpr int32_t kFrames = 512;
    auto prepare = [] {
        auto meter = PlayingTimeCodeMeter(kFrames);
        // One block 5 minutes ahead, then back to the start.
        std::vector<std::vector<double>> in(2, std::vector<double>(kFrames, 0.1));
        std::vector<std::vector<double>> out(2, std::vector<double>(kFrames));
        meter->Process(in, out, kFrames);
        meter->Locate(300.0 * 48000);
        meter->Process(in, out, kFrames);
        meter->Locate(0);
        return meter;
    };
    auto play = [](Corvane_Loudness_Meter& meter, int32_t block) {
        std::vector<std::vector<double>> in(2, std::vector<double>(kFrames));
        std::vector<std::vector<double>> out(2, std::vector<double>(kFrames));
        for (int32_t f = 0; f < kFrames; ++f) {
            const double level = 0.05 + 0.2 * ((block / 40) % 5);
            in[0][f] = in[1][f] = level * std::sin(0.13 * (block * kFrames + f));
        }
        // Every 150 blocks (1.6 s) the loop goes back 1 s.
        if (block % 150 == 149)
            meter.Locate(meter.transport.samplePosition - 48000);
        meter.Process(in, out, kFrames);
    };
    // The wall-clock start of the day is no part of the measurement.
    auto bytes = [](const StateChunk& chunk) {
        std::vector<uint8_t> state(chunk.Data(), chunk.Data() + chunk.Size());
        std::memset(state.data() + 80, 0, 4);
        return state;
    };

    auto meter = prepare();
    std::atomic<bool> done{false};
    // Saves finished by the first saving thread, and whether saving stopped on a failure. However busy the
    // machine, the audio thread waits at every tenth of its blocks for one more save of the first thread,
    // so that saves fall throughout the programme.
    std::atomic<size_t> firstSaves{0};
    std::atomic<bool> savingFailed{false};
    std::thread audio([&] {
        for (int32_t block = 0; block < kBlocks; ++block) {
            if (block % (kBlocks / 10) == 0) {
                const size_t seen = firstSaves.load();
                while (firstSaves.load() == seen && !savingFailed.load())
                    std::this_thread::yield();
            }
            play(*meter, block);
        }
        done = true;
    });
    // Two saving threads: while one copies without the lock, the other waits for it.
    std::vector<std::vector<uint8_t>> saves[2];
    auto save = [&](std::vector<std::vector<uint8_t>>& into, bool first) {
        while (!done.load()) {
            StateChunk chunk;
            if (!meter->SaveState(&chunk)) {
                ADD_FAILURE() << "a save failed";
                savingFailed = true;
                return;
            }
            into.push_back(bytes(chunk));
            if (first)
                ++firstSaves;
        }
    };
    std::thread second([&] { save(saves[1], false); });
    save(saves[0], true);
    audio.join();
    second.join();
    ASSERT_GT(saves[0].size(), 5u);

    auto replay = prepare();
    size_t matched[2] = {};
    for (int32_t block = -1; block < kBlocks; ++block) {
        if (block >= 0)
            play(*replay, block);
        StateChunk chunk;
        ASSERT_TRUE(replay->SaveState(&chunk));
        const std::vector<uint8_t> state = bytes(chunk);
        for (int32_t k = 0; k < 2; ++k) {
            while (matched[k] < saves[k].size() && saves[k][matched[k]] == state)
                ++matched[k];
        }
    }
    for (int32_t k = 0; k < 2; ++k)
        EXPECT_EQ(matched[k], saves[k].size())
            << "thread " << k << ": save " << matched[k] << " of " << saves[k].size() << " is no moment";
}

// Loads swap a whole measurement in while the audio thread plays and the editor thread draws the histories:
// the drawing reads the old histories or the new ones, never storage that was freed.
TEST(MeterThreads, LoadsWhileAudioPlaysAndTheEditorDraws) {
    platform::headless::Install();
    TemporaryHome home;
    auto meter = std::make_unique<Corvane_Loudness_Meter>();
    meter->Prepare(48000, 2, 512);
    meter->transport.playing = true;
    std::vector<std::vector<double>> in(2, std::vector<double>(512));
    std::vector<std::vector<double>> out(2, std::vector<double>(512));
    auto play = [&](int32_t blocks) {
        for (int32_t block = 0; block < blocks; ++block) {
            for (int32_t f = 0; f < 512; ++f)
                in[0][f] = in[1][f] = 0.2 * std::sin(0.11 * (block * 512 + f));
            meter->Process(in, out, 512);
        }
    };
    // Two states of different lengths to swap between.
    play(200);
    StateChunk shorter;
    ASSERT_TRUE(meter->SaveState(&shorter));
    play(400);
    StateChunk longer;
    ASSERT_TRUE(meter->SaveState(&longer));

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
            play(1);
    });
    std::thread editor([&] {
        IGraphics* graphics = meter->Editor();
        while (!stop.load()) {
            IRECT all{0, 0, graphics->Width(), graphics->Height()};
            graphics->Draw(&all);
        }
    });
    for (int32_t load = 0; load < 20; ++load)
        EXPECT_GT(meter->LoadState(load % 2 ? &longer : &shorter, 0), 0);
    stop = true;
    audio.join();
    editor.join();
}

// Saves and loads that overlap as hosts make them: two saves at once, and saves beside a host's load, which
// first saves the state it replaces. Each save holds one of the two states loaded in turn, whole, and every
// call returns. The audio thread goes on calling with the transport stopped, which changes no state.
TEST(MeterThreads, OverlappingSavesAndLoadsSaveWholeStates) {
    platform::headless::Install();
    TemporaryHome home;
    constexpr int32_t kFrames = 512;
    auto meter = PlayingTimeCodeMeter(kFrames);
    std::vector<std::vector<double>> in(2, std::vector<double>(kFrames));
    std::vector<std::vector<double>> out(2, std::vector<double>(kFrames));
    int64_t phase = 0;
    auto play = [&](double level, int32_t blocks) {
        for (int32_t block = 0; block < blocks; ++block) {
            for (int32_t f = 0; f < kFrames; ++f, ++phase)
                in[0][f] = in[1][f] = level * std::sin(0.13 * static_cast<double>(phase));
            meter->Process(in, out, kFrames);
        }
    };
    // Two states of 20 minutes of history, long enough that saves and loads overlap. The first holds the
    // loudest audio, so both hold the same maxima, which the silence that follows leaves as they are.
    play(0.4, 400);
    meter->Locate(1200.0 * 48000);
    play(0.4, 1);
    StateChunk states[2];
    ASSERT_TRUE(meter->SaveState(&states[0]));
    play(0.1, 100);
    ASSERT_TRUE(meter->SaveState(&states[1]));
    meter->transport.playing = false;
    for (auto& channel : in)
        std::fill(channel.begin(), channel.end(), 0.0);
    const std::vector<uint8_t> expected[2] = {{states[0].Data(), states[0].Data() + states[0].Size()},
                                              {states[1].Data(), states[1].Data() + states[1].Size()}};
    ASSERT_NE(expected[0], expected[1]);
    std::atomic<int32_t> wrongSaves{0};
    auto check = [&](const StateChunk& chunk) {
        const std::vector<uint8_t> saved(chunk.Data(), chunk.Data() + chunk.Size());
        if (saved != expected[0] && saved != expected[1])
            ++wrongSaves;
    };

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        while (!stop.load())
            meter->Process(in, out, kFrames);
    });
    // Two threads save again and again while a third loads the two states in turn as a host does.
    std::atomic<bool> loading{true};
    std::atomic<int32_t> saves{0};
    auto saver = [&] {
        while (loading.load()) {
            StateChunk chunk;
            if (meter->SaveState(&chunk))
                check(chunk);
            else
                ++wrongSaves;
            ++saves;
        }
    };
    std::thread savers[2] = {std::thread(saver), std::thread(saver)};
    for (int32_t load = 0; load < 10; ++load) {
        // The state it replaces first, then the new one.
        StateChunk previous;
        ASSERT_TRUE(meter->SaveState(&previous));
        check(previous);
        const StateChunk& next = states[load % 2];
        EXPECT_EQ(meter->LoadState(&next, 0), next.Size());
    }
    loading = false;
    for (std::thread& thread : savers)
        thread.join();
    stop = true;
    audio.join();
    EXPECT_EQ(wrongSaves.load(), 0) << "of " << saves.load() << " saves";
}
