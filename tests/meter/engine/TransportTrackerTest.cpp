#include "meter/engine/TransportTracker.h"
#include "tests/meter/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace {

int32_t fakeNow = 0;
int32_t FakeClock() {
    return fakeNow;
}

// A host playing at 120 BPM, 48 kHz, driven block by block the way the audio-block driver does it.
struct Session {
    Session() {
        effect.SetSampleRate(48000);
        tracker.secondsOfDay = FakeClock;
        effect.host.tempo = 120;
        effect.host.musicalPosition = 0;
    }

    void SetMode(HistoryTimeMode mode, bool autoReset) {
        tracker.modeElapsed = mode == Elapsed;
        tracker.modeTimeCode = mode == TimeCode;
        tracker.modeSystemTime = mode == SystemTime;
        tracker.autoReset = autoReset;
    }

    double BeatsPerSample() const { return effect.host.tempo / 60.0 / effect.SampleRate(); }

    // One block: update, then per sample advance while running; the host moves on if playing.
    void Block(int32_t frames) {
        tracker.Update(frames, bypassed);
        sawJump |= tracker.jumped;
        sawReset |= tracker.resetRequested;
        for (int32_t i = 0; i < frames; ++i) {
            if (tracker.IsRunning())
                tracker.AdvancePosition();
        }
        if (effect.host.playing)
            effect.host.musicalPosition += frames * BeatsPerSample();
    }

    void Play(double seconds, int32_t frames = 512) {
        effect.host.playing = true;
        for (int64_t done = 0; done < static_cast<int64_t>(seconds * 48000); done += frames)
            Block(frames);
    }

    void Locate(double seconds) { effect.host.musicalPosition = seconds * 2; } // 2 beats per second

    ScriptedEffect effect;
    TransportTracker tracker{&effect};
    bool sawJump = false;
    bool sawReset = false;
    bool bypassed = false;
};

TEST(TransportTracker, ConvertsMusicalPositionsToSamples) {
    Session s;
    s.effect.host.musicalPosition = 4.0;
    s.effect.host.loopStart = 8.0;
    s.effect.host.loopEnd = 16.0;
    EXPECT_EQ(s.tracker.Update(512), 96000);
    EXPECT_EQ(s.tracker.hostPosition, 96000);
    EXPECT_EQ(s.tracker.runningHostPosition, 96000);
    EXPECT_EQ(s.tracker.loopStart, 192000);
    EXPECT_EQ(s.tracker.loopEnd, 384000);
    // Truncation toward zero, also for the "not reported" position −1.
    s.effect.host.musicalPosition = -1.0;
    EXPECT_EQ(s.tracker.Update(512), -24000);
    s.effect.host.musicalPosition = 1.0 / 48000 * 0.9; // below one sample
    EXPECT_EQ(s.tracker.Update(512), 0);
}

TEST(TransportTracker, SeesAJumpOnlyWhereTheHostLeftThePath) {
    struct Case {
        const char* name;
        double moveSamples; // where the host is after a block of 512, relative to where it was
        double tempo;
        bool jumped;
    };
    const Case cases[] = {
        {"steady", 512, 120, false},
        {"stopped", 0, 120, false},
        {"one block ahead of the expected position", 1024, 120, false},
        {"more than a block ahead", 1025, 120, true},
        {"back", -1, 120, true},
        {"far ahead with a tempo change", 480000, 121, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.Locate(10);
        s.Play(1.0);
        ASSERT_FALSE(s.sawJump);
        s.effect.host.musicalPosition += (c.moveSamples - 512) * s.BeatsPerSample();
        s.effect.host.tempo = c.tempo;
        s.tracker.Update(512);
        EXPECT_EQ(s.tracker.jumped, c.jumped);
    }
}

// The host sets another rate and plays on: its position in samples changes with the conversion, also the −1
// of a musical position it does not report, but it did not move.
TEST(TransportTracker, ANewSampleRateIsNoJump) {
    for (const bool reported : {true, false}) {
        SCOPED_TRACE(reported ? "musical position reported" : "not reported");
        Session s;
        s.SetMode(Elapsed, true);
        s.Locate(10);
        s.Play(1.0);
        if (!reported)
            s.effect.host.musicalPosition = -1.0;
        s.Block(512);
        const int64_t position = s.tracker.position;
        s.sawJump = s.sawReset = false;
        s.effect.SetSampleRate(44100);
        if (!reported)
            s.effect.host.musicalPosition = -1.0;
        s.Block(512);
        s.Block(512);
        EXPECT_FALSE(s.sawJump);
        EXPECT_FALSE(s.sawReset);
        EXPECT_EQ(s.tracker.position, position + 1024);
    }
}

// Positions keep their 10 ms slot and their share of it at a new rate; a loaded position, which counts the
// samples of the rate it was saved at, does not move.
TEST(TransportTracker, ANewRateKeepsThePositionsSlots) {
    struct Case {
        int64_t from;
        int64_t to;
        int64_t position;
        int64_t rescaled;
    };
    for (const Case c : {Case{480, 441, 480000 + 240, 441000 + 220}, Case{441, 1920, 441 * 3, 1920 * 3},
                         Case{480, 960, -480 - 24000, -960 - 48000}, Case{480, 441, 0, 0}}) {
        SCOPED_TRACE(c.position);
        Session s;
        s.tracker.position = c.position;
        s.tracker.runningHostPosition = c.position;
        s.tracker.RescalePositions(c.from, c.to);
        EXPECT_EQ(s.tracker.position, c.rescaled);
        EXPECT_EQ(s.tracker.runningHostPosition, c.rescaled);
    }
    Session s;
    s.tracker.position = 4800;
    s.tracker.loadedSlots = 3;
    s.tracker.RescalePositions(441, 1920);
    EXPECT_EQ(s.tracker.position, 4800);
    s.tracker.Restart();
    EXPECT_EQ(s.tracker.loadedSlots, -1);
}

// A bypassed block follows the host's position as a stopped transport's block does: nothing runs, and when
// the bypass ends the position goes on where it stood, without a jump or a reset; a relocation during the
// bypass still counts.
TEST(TransportTracker, ABypassPausesWithoutAJump) {
    Session s;
    s.SetMode(Elapsed, true);
    s.Play(1.0);
    const int64_t position = s.tracker.position;
    s.sawJump = s.sawReset = false;
    s.bypassed = true;
    s.Play(2.0);
    EXPECT_FALSE(s.tracker.playing);
    EXPECT_EQ(s.tracker.position, position);
    s.bypassed = false;
    s.Play(1.0);
    EXPECT_FALSE(s.sawJump);
    EXPECT_FALSE(s.sawReset);
    EXPECT_EQ(s.tracker.position, 2 * position);

    s.bypassed = true;
    s.Play(0.5);
    s.Locate(100);
    s.Block(512);
    EXPECT_TRUE(s.tracker.resetRequested);
    EXPECT_EQ(s.tracker.position, 0);
}

// A host that bypasses a plug-in by suspending it plays on without calling it: the position it comes back at
// is no relocation, in either Elapsed setting, and the move after it is seen again.
TEST(TransportTracker, TheHostsMoveWhileSuspendedIsNoJump) {
    for (const bool autoReset : {true, false}) {
        Session s;
        s.SetMode(Elapsed, autoReset);
        s.Play(1.0);
        const int64_t position = s.tracker.position;
        s.tracker.Suspend();
        s.Locate(3.0);
        s.sawJump = s.sawReset = false;
        s.Play(1.0);
        EXPECT_FALSE(s.sawJump) << autoReset;
        EXPECT_FALSE(s.sawReset) << autoReset;
        EXPECT_GE(s.tracker.position, 2 * position) << autoReset;
        s.Locate(100);
        s.Block(512);
        EXPECT_TRUE(s.sawJump) << autoReset;
    }
}

// Back at the plug-in after a suspend or a bypass, Time Code without Auto Reset writes at the host's time again,
// not where the position stood; a move back while suspended is a relocation.
TEST(TransportTracker, TimeCodeIsOnTheHostsTimelineAfterASuspendOrABypass) {
    for (const bool suspend : {true, false}) {
        Session s;
        s.SetMode(TimeCode, false);
        s.Play(1.0);
        if (suspend) {
            s.tracker.Suspend();
            s.Locate(21.0);
        } else {
            s.bypassed = true;
            s.Play(20.0);
            s.bypassed = false;
        }
        s.Block(512);
        EXPECT_NEAR(static_cast<double>(s.tracker.position), 21.0 * 48000 + 512, 512) << suspend;
    }

    Session back;
    back.SetMode(Elapsed, true);
    back.Play(5.0);
    back.tracker.Suspend();
    back.Locate(1.0);
    back.sawReset = false;
    back.Block(512);
    EXPECT_TRUE(back.sawReset);
}

// System Time with Auto Reset restarts at a start of the transport, not at the end of a bypass: the position
// moves to the clock, leaving the bypassed time as a gap.
TEST(TransportTracker, SystemTimeGoesOnAtTheClockAfterABypass) {
    Session s;
    s.SetMode(SystemTime, true);
    fakeNow = 2000;
    s.Play(1.0);
    s.bypassed = true;
    s.Play(0.5);
    s.sawReset = false;
    fakeNow = 2010;
    s.bypassed = false;
    s.Block(512);
    EXPECT_FALSE(s.sawReset);
    EXPECT_EQ(s.tracker.startSecondsOfDay, 2000);
    EXPECT_EQ(s.tracker.position, 10 * 48000 + 512);
}

TEST(TransportTracker, TheFirstBlockIsNeverAJump) {
    Session s;
    s.Locate(100);
    s.tracker.Update(512);
    EXPECT_FALSE(s.tracker.jumped);
}

TEST(TransportTracker, ElapsedModeRestartsOnRelocationButNotOnLoopWraps) {
    Session s;
    s.SetMode(Elapsed, true);
    s.effect.host.loopStart = 8; // 4 s
    s.effect.host.loopEnd = 16;  // 8 s
    s.Locate(4);
    s.Play(4.0, 480); // from the loop start to its end
    EXPECT_EQ(s.tracker.position, 4 * 48000);
    s.Locate(4); // the host wraps
    s.Play(480 / 48000.0, 480);
    EXPECT_TRUE(s.sawJump);
    EXPECT_TRUE(s.tracker.loopWrapped);
    EXPECT_FALSE(s.sawReset);
    EXPECT_EQ(s.tracker.position, 4 * 48000 + 480);

    s.Locate(20); // relocation during playback
    s.tracker.Update(480);
    EXPECT_TRUE(s.tracker.jumped);
    EXPECT_FALSE(s.tracker.loopWrapped);
    EXPECT_EQ(s.tracker.position, 0);
    EXPECT_TRUE(s.tracker.resetRequested);

    Session noAuto;
    noAuto.SetMode(Elapsed, false);
    noAuto.Play(1.0);
    noAuto.Locate(20);
    noAuto.tracker.Update(512);
    EXPECT_EQ(noAuto.tracker.position, 0);
    EXPECT_FALSE(noAuto.tracker.resetRequested);
}

TEST(TransportTracker, TimeCodeWithoutAutoResetFollowsTheHost) {
    Session s;
    s.SetMode(TimeCode, false);
    s.Play(1.0);                             // from the host's start at 0: the position counts from 0
    EXPECT_EQ(s.tracker.position, 94 * 512); // 94 blocks of 512
    EXPECT_FALSE(s.sawJump);
    s.Locate(30);
    s.tracker.Update(512);
    EXPECT_EQ(s.tracker.position, 30 * 48000);
    EXPECT_FALSE(s.tracker.resetRequested);
    s.tracker.Restart();
    EXPECT_EQ(s.tracker.position, 30 * 48000);
}

TEST(TransportTracker, TimeCodeLoopWrapLeavesAShortfallBeforeTheReset) {
    Session s;
    s.SetMode(TimeCode, true);
    s.effect.host.loopStart = 16; // 8 s
    s.effect.host.loopEnd = 24;   // 12 s: a 4 s loop
    s.Locate(10);                 // last reset here: position 0
    s.Play(2.0, 480);             // to the loop end
    ASSERT_EQ(s.tracker.position, 96000);
    s.Locate(8);
    s.tracker.Update(480);
    EXPECT_TRUE(s.tracker.jumped);
    EXPECT_TRUE(s.tracker.loopWrapped);
    EXPECT_EQ(s.tracker.position, 0);
    EXPECT_EQ(s.tracker.loopShortfall, 96000);
    EXPECT_FALSE(s.tracker.resetRequested);
    // Any later block without a wrap clears the shortfall.
    s.effect.host.musicalPosition += 480 * s.BeatsPerSample();
    s.tracker.Update(480);
    EXPECT_EQ(s.tracker.loopShortfall, 0);

    // A relocation that is no wrap restarts at 0 and requests a reset.
    s.Locate(40);
    s.tracker.Update(480);
    EXPECT_EQ(s.tracker.position, 0);
    EXPECT_TRUE(s.tracker.resetRequested);
}

TEST(TransportTracker, TimeCodeLoopWrapWithRoomMovesBackByTheLoopLength) {
    Session s;
    s.SetMode(TimeCode, true);
    s.effect.host.loopStart = 16;
    s.effect.host.loopEnd = 24;
    s.Locate(6);
    s.Play(6.0, 480);
    ASSERT_EQ(s.tracker.position, 6 * 48000);
    s.tracker.loopShortfall = 7; // a non-negative result leaves it as it was
    s.Locate(8);
    s.tracker.Update(480);
    EXPECT_EQ(s.tracker.position, 2 * 48000);
    EXPECT_EQ(s.tracker.loopShortfall, 7);
}

TEST(TransportTracker, SystemTimeWithAutoResetRestartsAtEveryStart) {
    Session s;
    s.SetMode(SystemTime, true);
    fakeNow = 5000;
    s.Play(1.0);
    EXPECT_TRUE(s.sawReset);
    EXPECT_EQ(s.tracker.startSecondsOfDay, 5000);
    s.effect.host.playing = false;
    s.Block(512);
    s.sawReset = false;
    fakeNow = 5100;
    s.Play(0.5);
    EXPECT_TRUE(s.sawReset);
    EXPECT_EQ(s.tracker.startSecondsOfDay, 5100);
    EXPECT_LT(s.tracker.position, 48000);
}

TEST(TransportTracker, SystemTimeWithoutAutoResetCountsTheWallClock) {
    Session s;
    s.SetMode(SystemTime, false);
    fakeNow = 1000;
    s.tracker.Restart();
    s.Play(10.0, 480);
    fakeNow = 1010;
    s.effect.host.playing = false;
    s.Block(480);
    fakeNow = 1100; // a pause of 90 s
    s.effect.host.playing = true;
    s.tracker.Update(480);
    EXPECT_EQ(s.tracker.position, 100 * 48000);
    EXPECT_FALSE(s.sawReset);
    // Across midnight the time of day starts again at 0: 23:59:50 to 00:00:10 is 20 s.
    fakeNow = 86390;
    s.tracker.Restart();
    fakeNow = 10;
    s.tracker.UpdateSystemTime();
    EXPECT_EQ(s.tracker.position, 20 * int64_t{48000});
}

TEST(TransportTracker, SystemTimeAfterMoreThanADayGoesOnFromWhereTheSessionWas) {
    // The clock gives the time of day only: whole days are added so that the position goes on from where the
    // session stood, never back over its history by more than half a day.
    constexpr int32_t kHour = 3600;
    struct Case {
        int32_t restartedAt;   // time of day of the restart
        int32_t reached;       // seconds of position when the transport stopped
        int32_t playedAgainAt; // time of day of the next start
        int32_t expected;      // seconds of position then
    };
    // Sessions of 25 and 49 hours, 20 hours stopped for 11; across midnight; a long stop within the day; the
    // wall clock a little behind the samples played.
    const Case cases[] = {{10 * kHour, 25 * kHour, 11 * kHour + 60, 25 * kHour + 60},
                          {10 * kHour, 49 * kHour, 11 * kHour + 300, 49 * kHour + 300},
                          {10 * kHour, 20 * kHour, 17 * kHour, 31 * kHour},
                          {86390, 5, 20, 30},
                          {10 * kHour, kHour, 23 * kHour + 1800, 13 * kHour + 1800},
                          {1000, 101, 1100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.restartedAt << " " << c.reached << " " << c.playedAgainAt);
        Session s;
        s.SetMode(SystemTime, false);
        fakeNow = c.restartedAt;
        s.tracker.Restart();
        s.tracker.position = int64_t{c.reached} * 48000;
        fakeNow = c.playedAgainAt;
        s.tracker.UpdateSystemTime();
        EXPECT_EQ(s.tracker.position, int64_t{c.expected} * 48000);
    }
}

TEST(TransportTracker, IsRunningAnswersTrueOnceBeforeTheHostPlays) {
    Session s;
    s.tracker.Update(512);
    EXPECT_TRUE(s.tracker.IsRunning());
    EXPECT_FALSE(s.tracker.IsRunning());
    s.effect.host.playing = true;
    s.tracker.Update(512);
    EXPECT_TRUE(s.tracker.IsRunning());
}

TEST(TransportTracker, RestartStartsThePositionForTheMode) {
    struct Case {
        HistoryTimeMode mode;
        bool autoReset;
        int64_t position;
    };
    for (const Case c : {Case{Elapsed, false, 0}, Case{SystemTime, false, 0}, Case{TimeCode, true, 0},
                         Case{TimeCode, false, 96000}}) {
        Session s;
        s.SetMode(c.mode, c.autoReset);
        s.Locate(2);
        s.tracker.Update(512);
        s.tracker.position = 777;
        fakeNow = 4242;
        s.tracker.Restart();
        EXPECT_EQ(s.tracker.position, c.position) << c.mode;
        EXPECT_EQ(s.tracker.startSecondsOfDay, 4242);
    }
}

TEST(TransportTracker, ATempoOf0OrHugePositionsConvertWithoutOverflow) {
    Session s;
    s.effect.host.tempo = 0;
    s.effect.host.musicalPosition = 10;
    EXPECT_EQ(s.tracker.Update(512), 0);
    s.effect.host.tempo = 120;
    s.effect.host.musicalPosition = 1e300;
    EXPECT_EQ(s.tracker.Update(512), int64_t{1} << 53);
    // 24 hours at 192 kHz fit the 64-bit position.
    s.effect.SetSampleRate(192000);
    s.effect.host.musicalPosition = 24 * 3600 * 2;
    EXPECT_EQ(s.tracker.Update(512), int64_t{24} * 3600 * 192000);
}

TEST(SecondsOfDay, LiesWithinADay) {
    const int32_t now = SecondsOfDay();
    EXPECT_GE(now, 0);
    EXPECT_LT(now, 86400);
}

} // namespace
