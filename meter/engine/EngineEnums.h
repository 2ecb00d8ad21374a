#pragma once

#include <cstdint>

// Channel layouts the meter weights; the value selects a row of LoudnessAnalyzer::channelWeights.
enum ChannelConfiguration : int32_t {
    Mono = 0,
    Stereo = 1,
    Surround51DTS = 2,
    Surround51ITU = 3,
    Surround51Film = 4,
};

// How history positions are counted: measured samples, the host's timeline, or the wall clock.
enum HistoryTimeMode : int32_t {
    Elapsed = 1,
    TimeCode = 2,
    SystemTime = 3,
};

// State of one 10 ms history slot.
enum HistorySlotState : int32_t {
    SlotWarmingUp = 0, // written while the short-term window was still filling
    SlotValid = 1,     // written with a full short-term window
    SlotEmpty = 2,     // never written (gap, front extension, reset, or System Time mode)
};
