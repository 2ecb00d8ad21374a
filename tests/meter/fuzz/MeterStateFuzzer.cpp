// Fuzz target of the meter's state loader: any bytes a host hands back as the meter's state, loaded where a
// bank's reader says the state ends (or refused by both), then a save and an audio block over whatever was
// loaded.
#include "meter/Corvane_Loudness_Meter.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The editor's GUI scale file goes to a home folder of the fuzzer's own, never the user's.
void UseTemporaryHome() {
    char pattern[] = "/tmp/corvane-fuzz-home-XXXXXX";
    if (const char* home = mkdtemp(pattern)) {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
    }
}

Corvane_Loudness_Meter& Meter() {
    static Corvane_Loudness_Meter* meter = [] {
        UseTemporaryHome();
        auto* created = new Corvane_Loudness_Meter();
        created->Prepare(48000, 2, 256);
        return created;
    }();
    return *meter;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    Corvane_Loudness_Meter& meter = Meter();
    StateChunk chunk;
    if (size > 0)
        std::memcpy(chunk.Extend(static_cast<int32_t>(size)), data, size);
    const int32_t end = meter.StateEnd(&chunk, 0);
    if (meter.LoadState(&chunk, 0) != end)
        __builtin_trap();

    StateChunk saved;
    meter.SaveState(&saved);
    std::vector<std::vector<double>> audio(2, std::vector<double>(256, 0.125));
    std::vector<std::vector<double>> out(2, std::vector<double>(256));
    meter.transport.playing = true;
    meter.Process(audio, out, 256);
    return 0;
}
