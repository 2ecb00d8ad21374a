#include "framework/HostId.h"

#include <cstring>

namespace {
struct HostEntry {
    const char* text;
    HostId id;
};

// Searched in this order; the numbers are fixed per host.
constexpr HostEntry kHostTable[] = {
    {"cubase", 3},      {"reaper", 1},      {"nuendo", 4},
    {"cakewalk", 5},    {"samplitude", 8},  {"fruity", 7},
    {"live", 9},        {"melodyne", 12},   {"vstmanlib", 13},
    {"aulab", 14},      {"garageband", 22}, {"forte", 15},
    {"chainer", 16},    {"audition", 17},   {"orion", 18},
    {"sawstudio", 20},  {"logic", 21},      {"digital", 23},
    {"audiomulch", 25}, {"presonus", 26},   {"vst3plugintesthost", 27},
    {"protools", 2},    {"ardour", 28},     {"standalone", 24},
};
} // namespace

HostId HostIdFromName(const char* productName) {
    if (!productName)
        return kHostUnrecognised;
    // Bounded copy with ASCII lower-casing (independent of the locale); a longer name is searched in its
    // first 255 characters.
    char lowered[256];
    size_t length = 0;
    while (length < sizeof lowered - 1 && productName[length] != '\0') {
        const char c = productName[length];
        lowered[length] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        ++length;
    }
    lowered[length] = '\0';
    for (const HostEntry& entry : kHostTable) {
        if (std::strstr(lowered, entry.text))
            return entry.id;
    }
    return kHostUnrecognised;
}
