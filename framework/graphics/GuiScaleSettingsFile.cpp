/*
 * Keeps the GUI scale in a per-user INI file. Locate builds the path once and creates the maker
 * and effect folders on the way; Read and Write then go through the platform's private-profile
 * calls on that path, converting with GuiScaleText through the shared readBuffer_. An empty path
 * stands for no file, so nothing is read or written until Locate has found a Documents folder.
 */
#include "framework/graphics/GuiScaleSettingsFile.h"

#include "framework/graphics/GuiScaleText.h"
#include "platform/PrivateProfile.h"
#include "platform/System.h"

namespace {
constexpr const char* kSection = "gui";
constexpr const char* kKey = "guiscale";
constexpr const char* kNoScale = "-1.0";
} // namespace

void GuiScaleSettingsFile::Locate(const char* documentsFolder, const char* makerName,
                                  const char* effectName) {
    // Cleared first, so a repeated Locate without a Documents folder leaves no earlier path
    // behind.
    path_.Set("");
    if (documentsFolder == nullptr || documentsFolder[0] == '\0') {
        return;
    }
    GrowableString path(documentsFolder);
    path.Append("/");
    path.Append(makerName);
    platform::CreateDirectory(path.Get());
    path.Append("/");
    path.Append(effectName);
    platform::CreateDirectory(path.Get());
    path.Append("/Settings.ini");
    path_.Set(path.Get());
}

double GuiScaleSettingsFile::Read() {
    if (!HasFile()) {
        // Parsing the no-scale text gives the same -1 that a missing key gives below.
        return ParseGuiScale(kNoScale);
    }
    platform::GetPrivateProfileString(kSection, kKey, kNoScale, readBuffer_, sizeof readBuffer_, path_.Get());
    return ParseGuiScale(readBuffer_);
}

void GuiScaleSettingsFile::Write(double scale) {
    if (!HasFile() || !FormatGuiScale(scale, readBuffer_, sizeof readBuffer_)) {
        return;
    }
    platform::WritePrivateProfileString(kSection, kKey, readBuffer_, path_.Get());
}
