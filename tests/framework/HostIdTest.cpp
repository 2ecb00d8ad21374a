/*
 * Checks HostIdFromName, which turns a host's self-reported name into a small integer id, with 0
 * for an unknown, empty or null name. The cases expect a case-insensitive substring search over a
 * fixed list in a fixed order, where the first entry found wins. Only the first 255 characters of
 * the name are searched.
 */
#include "framework/HostId.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostIdFromName, WholeTable) {
    struct Case {
        const char* name;
        HostId id;
    };
    const Case cases[] = {
        {"Cubase", 3},
        {"REAPER", 1},
        {"Nuendo", 4},
        {"Cakewalk by BandLab", 5},
        {"Samplitude", 8},
        {"Fruity Wrapper", 7},
        {"Ableton Live", 9},
        {"Melodyne", 12},
        {"vstmanlib", 13},
        {"AULab", 14},
        {"GarageBand", 22},
        {"Forte", 15},
        {"Chainer", 16},
        {"Adobe Audition", 17},
        {"Orion", 18},
        {"SAWStudio", 20},
        {"Logic", 21},
        {"Digital Performer", 23},
        {"AudioMulch", 25},
        {"PreSonus Studio One", 26},
        {"VST3PluginTestHost", 27},
        {"ProTools", 2},
        {"Ardour", 28},
        {"Standalone", 24},
    };
    // Streaming the name into the failure message shows which table entry went wrong.
    for (const Case& c : cases)
        EXPECT_EQ(HostIdFromName(c.name), c.id) << c.name;
}

TEST(HostIdFromName, EdgeCases) {
    struct Case {
        const char* name;
        HostId id;
    };
    // Matching ignores case but not spacing: the spaced spelling of the id-2 name gives 0, while
    // the unspaced upper-case one gives 2.
    const Case cases[] = {
        {"", 0},
        {"UNKNOWN HOST", 0},
        {"STEINBERG CUBASE", 3},
        {"nuendo and cubase", 3}, // cubase is searched first
        {"Olivetti", 9},          // a substring, not a word
        {"Deliverance Logic", 9}, // live comes before logic
        {"Pro Tools", 0},
        {"PROTOOLS", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostIdFromName(c.name), c.id) << c.name;
    // A null name is accepted and answers 0, like an empty one.
    EXPECT_EQ(HostIdFromName(nullptr), 0);
}

TEST(HostIdFromName, LongNamesAreSearchedWithinTheBound) {
    // A match at the very start is found however long the rest of the name runs, so only the
    // search window is bounded.
    const std::string early = "Reaper" + std::string(1000, 'x');
    EXPECT_EQ(HostIdFromName(early.c_str()), 1);
    const std::string late = std::string(300, 'x') + "Reaper"; // beyond the 255 characters searched
    EXPECT_EQ(HostIdFromName(late.c_str()), 0);
}

} // namespace
