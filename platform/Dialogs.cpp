/*
 * Forwards the modal dialogs to the current backend, turning null message-box strings into empty
 * ones, since the backend takes std::string.
 */
#include "platform/Dialogs.h"

#include "platform/WindowData.h"

namespace platform {

int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, int type) {
    return core::TheBackend().ShowMessageBox(owner, text ? text : "", caption ? caption : "", type);
}

bool ShowFileDialog(FileDialogRequest& request) {
    return core::TheBackend().ShowFileDialog(request);
}

bool ShowColourDialog(ColourDialogRequest& request) {
    return core::TheBackend().ShowColourDialog(request);
}

} // namespace platform
