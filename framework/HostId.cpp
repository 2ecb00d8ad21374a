/*
 * Finds the host's identity number for a product name. It lower-cases a bounded copy of the name,
 * then looks for each host-table word inside it in table order. The first word found decides the
 * result.
 */
#include "framework/HostId.h"

#include <cstring>

namespace {
struct HostEntry {
    const char* text;
    HostId id;
};

// Searched in this order.
constexpr HostEntry kHostTable[] = {
    {"cubase", kHostCubase},
    {"reaper", kHostReaper},
    {"nuendo", kHostNuendo},
    {"cakewalk", kHostCakewalk},
    {"samplitude", kHostSamplitude},
    {"fruity", kHostFruity},
    {"live", kHostLive},
    {"melodyne", kHostMelodyne},
    {"vstmanlib", kHostVstManLib},
    {"aulab", kHostAuLab},
    {"garageband", kHostGarageBand},
    {"forte", kHostForte},
    {"chainer", kHostChainer},
    {"audition", kHostAudition},
    {"orion", kHostOrion},
    {"sawstudio", kHostSawStudio},
    {"logic", kHostLogic},
    {"digital", kHostDigitalPerformer},
    {"audiomulch", kHostAudioMulch},
    {"presonus", kHostPreSonus},
    {"vst3plugintesthost", kHostVst3TestHost},
    {"protools", kHostProTools},
    {"ardour", kHostArdour},
    {"standalone", kHostStandalone},
};
} // namespace

HostId HostIdFromName(const char* productName) {
    if (!productName)
        return kHostUnrecognised;
    // Bounded copy with ASCII lower-casing (independent of the locale); a longer name is searched in its
    // first 255 characters.
    char lowered[256];
    size_t length = 0;
    // The loop stops after 255 characters, so the terminator written at lowered[length] always
    // falls inside the 256-byte array.
    while (length < sizeof lowered - 1 && productName[length] != '\0') {
        const char c = productName[length];
        lowered[length] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        ++length;
    }
    lowered[length] = '\0';
    for (const HostEntry& entry : kHostTable) {
        // A match is any substring, so earlier entries win. For example, "Cubase Nuendo Studio"
        // lowers to "cubase nuendo studio"; it contains "cubase" from the first entry, so
        // kHostCubase (3) is returned before "nuendo" is tried.
        if (std::strstr(lowered, entry.text))
            return entry.id;
    }
    return kHostUnrecognised;
}
