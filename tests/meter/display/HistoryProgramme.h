#pragma once

#include "meter/engine/SlotHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// A generated programme written straight into the 10 ms histories: short-term loudness wandering slowly
// around -23 LUFS, momentary loudness moving faster around it, true peaks about 12 dB above with a loud
// spike now and then, a paused stretch every 40 minutes, windows warming up at the start, and an empty
// stretch (a gap) at 70 % of the length.
inline SlotValues ProgrammeSlot(int64_t i, int64_t length) {
    constexpr double kTwoPi = 6.283185307179586;
    const double t = static_cast<double>(i);
    const double shortTerm = -23.0 + 5.0 * std::sin(kTwoPi * t / 9000.0) +
                             3.0 * std::sin(kTwoPi * t / 1370.0) + 1.5 * std::sin(kTwoPi * t / 230000.0);
    const double momentary =
        shortTerm + 4.0 * std::sin(kTwoPi * t / 170.0) + 2.0 * std::sin(kTwoPi * t / 47.0);
    // A spike over the default threshold of -1 dBTP about every 17 minutes, and one late in each half hour.
    const bool spike = i % 100003 < 3 || i % 180000 == 177000;
    SlotValues values;
    values.shortTerm = static_cast<float>(shortTerm);
    values.momentary = static_cast<float>(momentary);
    values.truePeak = static_cast<float>(spike ? -0.3 : std::min(momentary + 12.0, -1.5));
    values.pauseFlag = i % 240000 >= 228000 ? 1 : 0;
    values.slotState = i < 310 ? SlotWarmingUp : SlotValid;
    const int64_t gap = length * 7 / 10;
    if (length > 1000 && i >= gap && i < gap + length / 50)
        values = SlotHistory::kGap;
    return values;
}

inline void WriteProgramme(SlotHistory& history, int64_t first, int64_t end, int64_t length) {
    for (int64_t i = first; i < end; ++i)
        history.Write(i, ProgrammeSlot(i, length));
}

inline void FillProgramme(SlotHistory& history, int64_t length) {
    history.Resize(0);
    WriteProgramme(history, 0, length, length);
}

// Slots from `first` up to `end` written again as a live frame does, with other values than the programme's
// there: every 97th true peak at `truePeak` and pauses flipping every 50 slots.
inline void RewriteProgramme(SlotHistory& history, int64_t first, int64_t end, int64_t length,
                             float truePeak) {
    for (int64_t i = first; i < end; ++i) {
        SlotValues values = ProgrammeSlot(i + 777, length);
        values.truePeak = i % 97 == 0 ? truePeak : values.truePeak;
        values.pauseFlag = (i / 50) % 2;
        history.Write(i, values);
    }
}
