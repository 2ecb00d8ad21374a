#pragma once

#include "framework/TransportInfo.h"

#include <atomic>
#include <cstdint>

class IEffectBase;

// Local time of day now, in seconds (0 to 86399).
int32_t SecondsOfDay();

// Turns the host's transport into the history position, in samples, at which the analyzer writes: converts
// the musical position, recognises jumps and loop wraps, and depending on the history mode and on auto reset
// moves the position or requests a full reset.
//
// Update, IsRunning and AdvancePosition run on the audio thread under the plug-in lock. The editor's thread
// reads position, runningHostPosition, playing, the mode flags and startSecondsOfDay, and calls IsRunning
// and Restart, without the lock: those fields are atomics.
class TransportTracker {
public:
    using Clock = int32_t (*)();

    explicit TransportTracker(IEffectBase* owner);

    // Once per block, before its first sample: reads the host transport; returns hostPosition. A bypassed
    // block follows the host's position but counts as a stopped transport: nothing is measured, and when the
    // bypass ends the position goes on where it stood (System Time: where the clock stands), without a reset.
    int64_t Update(int32_t blockSize, bool bypassed = false);
    // firstRun or playing; consumes the one-shot firstRun.
    bool IsRunning();
    // Restarts the position for the current mode and takes the wall-clock origin.
    void Restart();
    // position = ⌊(seconds of day − startSecondsOfDay) × sample rate⌋, where a time of day before the origin
    // is taken as the next day's, and whole days are added while that would lie more than half a day behind
    // the position (a session of more than a day).
    void UpdateSystemTime();
    // Per measured sample: the position and the running host position advance by one (by `samples` for as
    // many measured samples at once); the jump and the reset request have been handled.
    void AdvancePosition(int64_t samples = 1);
    // The sample rate changed from the rate of `fromSlot` samples per 10 ms slot to that of `toSlot`: the
    // positions keep their slot and their share of it, so the measurement goes on in its slots. A loaded
    // position (loadedSlots set) counts samples of the rate it was saved at, which no rate set since changes.
    void RescalePositions(int64_t fromSlot, int64_t toSlot);
    // The host suspended the plug-in or set its processing up anew. It may have played on without calling it
    // (a VST2 host bypasses a plug-in that has no bypass of its own so), so a move forward at the next block is
    // no jump: the measurement pauses there as over a bypass, and goes on (Time Code without Auto Reset: on
    // the host's timeline). A move back is a relocation.
    void Suspend();

    IEffectBase* owner;
    TransportInfo transport;
    std::atomic<int64_t> position{0};
    int64_t lastHostPosition = 0;
    int32_t lastBlockSize = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    int64_t loopShortfall = 0;
    bool jumped = false;
    bool loopWrapped = false;
    std::atomic<bool> playing{false};
    std::atomic<bool> modeElapsed{true};
    std::atomic<bool> modeTimeCode{false};
    std::atomic<bool> modeSystemTime{false};
    std::atomic<bool> autoReset{true};
    bool resetRequested = false;
    std::atomic<bool> firstRun{true};
    std::atomic<int32_t> startSecondsOfDay{0};
    bool wasPlaying = false;
    bool wasBypassed = false;
    double previousTempo = 0;
    double previousRate = 0;
    bool suspended = false;
    std::atomic<int64_t> hostPosition{0};
    std::atomic<int64_t> runningHostPosition{0};
    // The slot count of a loaded measurement while `position` is the saved one, −1 otherwise: once the
    // transport plays, Elapsed mode goes on after those slots at the rate in force (the driver takes it).
    // Restart forgets it.
    int64_t loadedSlots = -1;
    // Source of the local time of day (SecondsOfDay; tests put a clock of their own here).
    Clock secondsOfDay = SecondsOfDay;

private:
    double SampleRate() const;
};
