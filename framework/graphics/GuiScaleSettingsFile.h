#pragma once

#include "framework/GrowableString.h"

// The per-user file that remembers the editor's GUI scale: "Settings.ini" in the folder of the plug-in's
// effect name inside the folder of its maker name in the user's Documents folder, section "gui", key
// "guiscale". Every instance of the plug-in reads and writes the same file; the last write wins.
class GuiScaleSettingsFile {
public:
    static constexpr int kReadBufferSize = 128;

    // Builds the path and creates both folders. Without a Documents folder there is no file: reads find no
    // scale and writes do nothing.
    void Locate(const char* documentsFolder, const char* makerName, const char* effectName);

    // The stored scale; -1 when the file, the section or the key is missing. A text that is not a number
    // reads as 0.
    double Read();
    // Stores the scale as fixed-point text with fifteen decimals; other keys and sections are kept.
    void Write(double scale);

    bool HasFile() const { return path_.Length() > 0; }
    const char* Path() const { return path_.Get(); }

private:
    GrowableString path_;
    char readBuffer_[kReadBufferSize] = {};
};
