#pragma once
// What each loudness standard and channel configuration sets in the meter.

#include "meter/engine/EngineEnums.h"

#include <cstdint>

enum LoudnessStandard : int32_t {
    BS1770 = 0,
    EBUR128 = 1,
    EBUR128S1 = 2,
    ATSCA85 = 3,
    OP59 = 4,
    ARIBTRB32 = 5,
    AGCOM = 6,
};

struct LoudnessStandardSettings {
    bool unitIsLK;             // the standard names its unit LKFS
    int32_t targetLevel;       // LUFS
    int32_t gateLevel;         // relative gate, LU
    int32_t truePeakThreshold; // dBTP
};

inline constexpr int32_t kLoudnessStandardCount = 7;

// By LoudnessStandard.
inline constexpr LoudnessStandardSettings kLoudnessStandards[kLoudnessStandardCount] = {
    {true, -24, -10, -2},  // ITU-R BS.1770-4
    {false, -23, -10, -1}, // EBU R128
    {false, -23, -10, -1}, // EBU R128 S1
    {true, -24, -10, -2},  // ATSC A/85
    {true, -24, -10, -2},  // OP-59
    {true, -24, -10, -1},  // ARIB TR-B32
    {false, -24, -8, -2},  // AGCOM 219/09/CSP
};

// Channels that a channel configuration measures and passes through: 1 for Mono, 2 for Stereo, 6 for the
// three 5.1 layouts (and for any other value).
inline constexpr int32_t ChannelsOfConfiguration(int32_t configuration) {
    return configuration == Mono ? 1 : configuration == Stereo ? 2 : 6;
}
