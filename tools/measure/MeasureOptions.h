#pragma once

#include "tools/measure/MeasureLayout.h"

#include <string>

// What the command line asks loudness-measure to do.
struct MeasureOptions {
    MeasureLayout layout;
    bool series = false; // add the 10 ms momentary and short-term series
    bool bench = false;  // add the time of the measuring loop, leave out the series
    std::string path;
};

// Reads "--layout NAME [--series] [--bench] FILE"; throws MeasureError (usage) on anything else.
MeasureOptions ParseMeasureOptions(int argc, const char* const* argv);

extern const char* const kMeasureUsage;
