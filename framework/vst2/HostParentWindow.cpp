/*
 * Wraps the host's window id as a platform window through the X11 backend, holding at most one:
 * Adopt releases any earlier window first, and the destructor releases the last.
 */
#include "framework/vst2/HostParentWindow.h"

#include "platform/Window.h"
#include "platform/X11.h"

HostParentWindow::~HostParentWindow() {
    Release();
}

platform::WindowHandle HostParentWindow::Adopt(uintptr_t hostHandle, platform::RunLoop& loop) {
    Release();
    if (hostHandle == 0 || hostHandle > UINT32_MAX)
        return nullptr;
    window_ = platform::x11::AttachHostWindow(static_cast<uint32_t>(hostHandle), loop);
    return window_;
}

void HostParentWindow::Resize(int32_t width, int32_t height) {
    if (window_)
        platform::SetWindowSize(window_, width, height);
}

void HostParentWindow::Release() {
    if (!window_)
        return;
    platform::x11::DetachHostWindow(window_);
    window_ = nullptr;
}
