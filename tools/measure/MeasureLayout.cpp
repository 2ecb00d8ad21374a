/*
 * Looks up a command-line layout name in a fixed table.
 */
#include "tools/measure/MeasureLayout.h"

#include <array>

namespace {

constexpr std::array kLayouts{
    MeasureLayout{"mono", 1, Mono},
    MeasureLayout{"stereo", 2, Stereo},
    MeasureLayout{"5.1-itu", 6, Surround51ITU},
    MeasureLayout{"5.1-dts", 6, Surround51DTS},
    MeasureLayout{"5.1-film", 6, Surround51Film},
};

} // namespace

// Linear search by exact, case-sensitive name; an unknown name gives nullopt, which the option
// parser turns into a usage error.
std::optional<MeasureLayout> FindMeasureLayout(std::string_view name) {
    for (const MeasureLayout& layout : kLayouts)
        if (layout.name == name)
            return layout;
    return std::nullopt;
}
