/*
 * Turns the arguments into MeasureOptions in one pass, then checks that a layout and exactly one
 * file were given; every failure throws a usage MeasureError.
 */
#include "tools/measure/MeasureOptions.h"

#include "tools/measure/MeasureError.h"

#include <optional>
#include <string_view>

const char* const kMeasureUsage =
    "usage: loudness-measure --layout {mono|stereo|5.1-itu|5.1-dts|5.1-film} [--series] [--bench] FILE";

namespace {

// The message is the problem, a line break and the usage line, with exit status 64.
[[noreturn]] void FailUsage(const std::string& problem) {
    throw MeasureError(MeasureError::kUsage, problem + "\n" + kMeasureUsage);
}

} // namespace

MeasureOptions ParseMeasureOptions(int argc, const char* const* argv) {
    MeasureOptions options;
    std::optional<MeasureLayout> layout;
    bool havePath = false;
    // Options and the file may come in any order; a second --layout replaces the first.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--layout") {
            if (i + 1 >= argc)
                FailUsage("--layout needs a value");
            const std::string_view name = argv[++i];
            layout = FindMeasureLayout(name);
            if (!layout)
                FailUsage("unknown layout \"" + std::string(name) + "\"");
        } else if (arg == "--series") {
            options.series = true;
        } else if (arg == "--bench") {
            options.bench = true;
        } else if (arg.starts_with("--")) {
            FailUsage("unknown option \"" + std::string(arg) + "\"");
        } else if (havePath) {
            FailUsage("more than one file given");
        } else {
            options.path = arg;
            havePath = true;
        }
    }
    if (!layout)
        FailUsage("--layout is missing");
    if (!havePath)
        FailUsage("no file given");
    options.layout = *layout;
    return options;
}
