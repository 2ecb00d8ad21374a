/*
 * Plain records of a short MIDI message and a system-exclusive block, each stamped with a sample
 * offset.
 */
#pragma once

#include <cstdint>

struct MidiMessage {
    int32_t sampleOffset = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

struct SysExMessage {
    int32_t sampleOffset = 0;
    int32_t size = 0;
    const uint8_t* data = nullptr;
};
