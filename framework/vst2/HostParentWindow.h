#pragma once

#include "platform/RunLoop.h"
#include "platform/Types.h"

#include <cstdint>

// The window the host hands over for the editor (an X11 window id in effEditOpen's ptr) as a window of the
// platform layer, through the X11 backend. Not copyable; the window goes with Release or the destructor.
class HostParentWindow {
public:
    HostParentWindow() = default;
    ~HostParentWindow();
    HostParentWindow(const HostParentWindow&) = delete;
    HostParentWindow& operator=(const HostParentWindow&) = delete;

    // The platform window for the host's window id, its task registered with the loop; null when the id is no
    // window of the display (or does not fit an X window id).
    platform::WindowHandle Adopt(uintptr_t hostHandle, platform::RunLoop& loop);
    // Resizes the host's window (only the one handed over, never its ancestors).
    void Resize(int32_t width, int32_t height);
    void Release();

private:
    platform::WindowHandle window_ = nullptr;
};
