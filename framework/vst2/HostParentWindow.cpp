#include "framework/vst2/HostParentWindow.h"

#include "platform/Window.h"
#include "platform/X11.h"

#include <cstdlib>

namespace {
constexpr const char* kClassName = "CorvaneVst2HostParent";
int sAdopted = 0;

bool HaveXDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}
} // namespace

HostParentWindow::~HostParentWindow() {
    Release();
}

platform::WindowHandle HostParentWindow::Adopt(uintptr_t hostHandle, int32_t width, int32_t height,
                                               platform::RunLoop& loop) {
    Release();
    if (HaveXDisplay()) {
        window_ = platform::x11::AttachHostWindow(static_cast<uint32_t>(hostHandle), loop);
        if (!window_)
            return nullptr;
        x11_ = true;
        hostHandle_ = hostHandle;
        return window_;
    }
    if (sAdopted++ == 0)
        platform::RegisterWindowClass(
            {kClassName, 0, platform::DefaultWindowProcedure, nullptr, platform::CursorShape::Arrow});
    window_ = platform::CreateChildWindow(kClassName, "host", platform::StyleVisible, 0, 0, width, height,
                                          nullptr, nullptr, nullptr);
    if (!window_) {
        if (--sAdopted == 0)
            platform::UnregisterWindowClass(kClassName, nullptr);
        return nullptr;
    }
    hostHandle_ = hostHandle;
    return window_;
}

void HostParentWindow::Resize(int32_t width, int32_t height) {
    if (window_)
        platform::SetWindowSize(window_, width, height);
}

void HostParentWindow::Release() {
    if (!window_)
        return;
    if (x11_) {
        platform::x11::DetachHostWindow(window_);
        window_ = nullptr;
        hostHandle_ = 0;
        x11_ = false;
        return;
    }
    platform::DestroyWindow(window_);
    window_ = nullptr;
    hostHandle_ = 0;
    if (--sAdopted == 0)
        platform::UnregisterWindowClass(kClassName, nullptr);
}
