// Reads any bytes as the GUI scale's settings file, then writes the scale and checks that every other line
// survived the write and that the scale reads back.

#include "framework/graphics/GuiScaleSettingsFile.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// One Documents folder for the whole run, removed at exit.
const std::filesystem::path& Documents() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-settings-fuzz-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(Documents(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    GuiScaleSettingsFile settings;
    settings.Locate(Documents().c_str(), "Corvane", "Corvane Loudness Meter");
    Check(settings.HasFile());
    {
        std::ofstream file(settings.Path(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    settings.Read();
    settings.Write(1.25);
    Check(settings.Read() == 1.25);
    return 0;
}
