#pragma once

#include "meter/engine/EngineEnums.h"

#include <optional>
#include <string_view>

// A channel layout that loudness-measure accepts: its name on the command line, the channel
// count a file must have and the engine's channel configuration that weights those channels.
struct MeasureLayout {
    std::string_view name;
    int channelCount = 0;
    ChannelConfiguration channelConfiguration = Mono;
};

// The layout of that name, or nothing.
std::optional<MeasureLayout> FindMeasureLayout(std::string_view name);
