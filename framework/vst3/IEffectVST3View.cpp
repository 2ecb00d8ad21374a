#include "framework/vst3/IEffectVST3View.h"

#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IGraphicsWin.h"
#include "framework/vst3/IEffectVST3.h"
#include "framework/vst3/Vst3RunLoop.h"
#include "platform/Window.h"
#include "platform/X11.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace vst3;

namespace {
constexpr const char* kHostWindowClass = "IEffectVST3HostWindow";
int sHostWindows = 0;

intptr_t HostWindowProc(platform::WindowHandle window, unsigned message, uintptr_t first, intptr_t second) {
    return platform::DefaultWindowProcedure(window, message, first, second);
}

// A window of ours that stands for the host's X11 window (given by its id) and holds the editor window.
platform::WindowHandle OpenHostWindow(uintptr_t, int32_t width, int32_t height) {
    if (sHostWindows++ == 0)
        platform::RegisterWindowClass(platform::WindowClass{kHostWindowClass, 0, HostWindowProc, nullptr,
                                                            platform::CursorShape::Arrow});
    platform::WindowHandle window = platform::CreateChildWindow(
        kHostWindowClass, "", platform::StyleVisible, 0, 0, width, height, nullptr, nullptr, nullptr);
    if (!window && --sHostWindows == 0)
        platform::UnregisterWindowClass(kHostWindowClass, nullptr);
    return window;
}

void CloseHostWindow(platform::WindowHandle window) {
    platform::DestroyWindow(window);
    if (--sHostWindows == 0)
        platform::UnregisterWindowClass(kHostWindowClass, nullptr);
}

// With an X display the editor opens inside the host's X11 window; without one (the binding's tests) it opens
// on the headless backend in a window of ours.
bool HaveXDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}
} // namespace

IEffectVST3View::IEffectVST3View(IEffectVST3* owner) : owner_(owner) {
    owner_->addRef();
    owner_->AddView(this);
}

IEffectVST3View::~IEffectVST3View() {
    Close();
    if (owner_) {
        IEffectVST3* owner = owner_;
        owner_ = nullptr;
        owner->RemoveView(this);
        owner->release();
    }
}

tresult IEffectVST3View::queryInterface(const TUID iid, void** obj) {
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!iid)
        return kInvalidArgument;
    if (FUnknown::iid.Matches(iid) || IPlugView::iid.Matches(iid))
        *obj = static_cast<IPlugView*>(this);
    else
        return kNoInterface;
    addRef();
    return kResultOk;
}

uint32_t IEffectVST3View::addRef() {
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t IEffectVST3View::release() {
    const uint32_t left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult IEffectVST3View::isPlatformTypeSupported(FIDString type) {
    if (!owner_ || !owner_->Editor() || !type)
        return kResultFalse;
    return std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult IEffectVST3View::attached(void* parent, FIDString type) {
    try {
        if (!owner_ || !owner_->Editor() || !parent || !type ||
            std::strcmp(type, kPlatformTypeX11EmbedWindowID) != 0 || hostWindow_)
            return kResultFalse;
        IGraphics* editor = owner_->Editor();
        if (!owner_->ClaimEditor(this))
            return kResultFalse;
        IRunLoop* hostLoop = nullptr;
        if (frame_ &&
            frame_->queryInterface(IRunLoop::iid.bytes, reinterpret_cast<void**>(&hostLoop)) == kResultOk &&
            hostLoop) {
            runLoop_ = std::make_unique<Vst3RunLoop>(hostLoop);
            hostLoop->release();
        }
        x11_ = HaveXDisplay();
        if (x11_) {
            // The X11 session registers its display connection and its timer with the host's run loop.
            if (runLoop_)
                hostWindow_ = platform::x11::AttachHostWindow(
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent)), *runLoop_);
        } else {
            hostWindow_ =
                OpenHostWindow(reinterpret_cast<uintptr_t>(parent), editor->Width(), editor->Height());
        }
        if (!hostWindow_ || !editor->OpenWindow(hostWindow_)) {
            if (hostWindow_)
                CloseHostWindow();
            runLoop_.reset();
            owner_->ReleaseEditor(this);
            return kResultFalse;
        }
        if (!x11_ && runLoop_) {
            const unsigned period = static_cast<unsigned>(std::max(1000 / std::max(editor->FPS(), 1), 1));
            runLoop_->Register(redrawTask_, -1, period);
        }
        owner_->OnEditorOpened();
        if (owner_->GUIResize())
            owner_->GUIResize()->OnEditorOpen();
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

void IEffectVST3View::Close() {
    if (!hostWindow_)
        return;
    // The host's run loop forgets the view before its window goes.
    if (runLoop_ && !x11_)
        runLoop_->Unregister(redrawTask_);
    if (owner_ && owner_->Editor()) {
        owner_->OnEditorClosed();
        owner_->Editor()->CloseWindow();
    }
    CloseHostWindow();
    runLoop_.reset();
    if (owner_)
        owner_->ReleaseEditor(this);
}

tresult IEffectVST3View::removed() {
    if (!hostWindow_)
        return kResultFalse;
    try {
        Close();
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

tresult IEffectVST3View::getSize(vst3::ViewRect* size) {
    if (!size)
        return kInvalidArgument;
    if (!owner_ || !owner_->Editor())
        return kResultFalse;
    *size = vst3::ViewRect{0, 0, owner_->Editor()->Width(), owner_->Editor()->Height()};
    return kResultOk;
}

tresult IEffectVST3View::onSize(vst3::ViewRect* newSize) {
    if (!newSize)
        return kResultOk;
    rect_ = *newSize;
    resizeRequested_ = false;
    // The host sizes its own X11 window; only our stand-in for it follows here.
    if (hostWindow_ && !x11_)
        platform::SetWindowSize(hostWindow_, std::max(newSize->right - newSize->left, 0),
                                std::max(newSize->bottom - newSize->top, 0));
    return kResultOk;
}

tresult IEffectVST3View::setFrame(IPlugFrame* frame) {
    frame_ = frame;
    return kResultOk;
}

void IEffectVST3View::CloseHostWindow() {
    if (x11_)
        platform::x11::DetachHostWindow(hostWindow_);
    else
        ::CloseHostWindow(hostWindow_);
    hostWindow_ = nullptr;
}

void IEffectVST3View::RequestResize(int32_t width, int32_t height) {
    if (!hostWindow_ || !owner_)
        return;
    if (frame_) {
        resizeRequested_ = true;
        vst3::ViewRect rect{0, 0, width, height};
        frame_->resizeView(this, &rect);
    }
    // The editor has its new back buffer already; its drawing follows at once, whatever the host answers.
    owner_->OnEditorResized();
}

void IEffectVST3View::RedrawTask::Run() {
    if (!view_.owner_ || !view_.owner_->Editor() || !view_.hostWindow_)
        return;
    try {
        platform::WindowHandle window = view_.owner_->Editor()->GetWindowHandle();
        if (window)
            platform::SendMessage(window, platform::MsgTimer, IGraphicsWin::kRedrawTimerId, 0);
        platform::PumpMessages();
    } catch (...) {
        // Nothing may unwind into the host's run loop; the next tick draws again.
    }
}
