#pragma once

#include "platform/RunLoop.h"
#include "platform/Types.h"

#include <cstdint>

// The window the host hands over for the editor (an X11 window id in effEditOpen's ptr) as a window of the
// platform layer. With an X display it is attached through the X11 backend, whose task the given run loop
// runs; without one (the binding's tests) a top-level window of ours on the headless backend stands in for it.
// Not copyable; the window goes with Release or the destructor.
class HostParentWindow {
public:
    HostParentWindow() = default;
    ~HostParentWindow();
    HostParentWindow(const HostParentWindow&) = delete;
    HostParentWindow& operator=(const HostParentWindow&) = delete;

    // The platform window for the host's handle, sized width by height; null when none could be made.
    platform::WindowHandle Adopt(uintptr_t hostHandle, int32_t width, int32_t height, platform::RunLoop& loop);
    // Resizes the host's window (only the one handed over, never its ancestors).
    void Resize(int32_t width, int32_t height);
    void Release();

    platform::WindowHandle Window() const { return window_; }
    uintptr_t HostHandle() const { return hostHandle_; }

private:
    platform::WindowHandle window_ = nullptr;
    uintptr_t hostHandle_ = 0;
    bool x11_ = false;
};
