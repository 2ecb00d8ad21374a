#pragma once
// Modal system dialogs: message boxes, file and colour choosers.

#include "platform/Types.h"

#include <cstdint>
#include <string>

namespace platform {

enum MessageBoxType : int {
    MessageBoxOk = 0x00,
    MessageBoxOkCancel = 0x01,
    MessageBoxYesNoCancel = 0x03,
    MessageBoxYesNo = 0x04,
};

enum MessageBoxAnswer : int {
    AnswerOk = 1,
    AnswerCancel = 2,
    AnswerYes = 6,
    AnswerNo = 7,
};

// Answers the button pressed.
int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, int type);

struct FileDialogRequest {
    WindowHandle owner = nullptr;
    bool save = false;            // save dialog (overwrite prompt) or open dialog (file must exist)
    std::string filter;           // patterns separated by ';', e.g. "*.txt;*.ini"
    std::string defaultExtension; // without the dot
    std::string folder;           // starting folder
    std::string file;             // starting file name; the chosen path on success
};
bool ShowFileDialog(FileDialogRequest& request);

struct ColourDialogRequest {
    WindowHandle owner = nullptr;
    std::string title;
    uint32_t colour = 0;               // 0x00BBGGRR; the chosen colour on success
    uint32_t* customColours = nullptr; // 16 values, read and updated
};
bool ShowColourDialog(ColourDialogRequest& request);

} // namespace platform
