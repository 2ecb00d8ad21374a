#pragma once

#include "framework/StateChunk.h"

// One preset: its name and, once initialised, the state it holds.
struct PresetSlot {
    static constexpr int nameSize = 256;

    PresetSlot();

    bool initialised = false;
    char name[nameSize] = {};
    StateChunk state;
};
