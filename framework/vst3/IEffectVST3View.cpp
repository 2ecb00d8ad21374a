#include "framework/vst3/IEffectVST3View.h"

#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "framework/vst3/IEffectVST3.h"
#include "framework/vst3/Vst3RunLoop.h"
#include "platform/X11.h"

#include <cstring>

using namespace vst3;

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
        // On Linux the editor's events and timers run only through the host's run loop, offered by its frame.
        IRunLoop* hostLoop = nullptr;
        if (!frame_ ||
            frame_->queryInterface(IRunLoop::iid.bytes, reinterpret_cast<void**>(&hostLoop)) != kResultOk ||
            !hostLoop)
            return kResultFalse;
        // A preset that a process call asked for is recalled on the editor's timer too, so that the open
        // editor shows it without waiting for another host call.
        runLoop_ = std::make_unique<Vst3RunLoop>(hostLoop, [this] {
            if (owner_)
                owner_->RecallRequestedPreset();
        });
        hostLoop->release();
        if (!owner_->ClaimEditor(this)) {
            runLoop_.reset();
            return kResultFalse;
        }
        // The parent is the host's X11 window id, passed as the pointer's value.
        const auto windowId = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parent));
        hostWindow_ = platform::x11::AttachHostWindow(windowId, *runLoop_);
        if (!hostWindow_ || !owner_->OpenEditorWindow(hostWindow_)) {
            if (hostWindow_)
                platform::x11::DetachHostWindow(hostWindow_);
            hostWindow_ = nullptr;
            runLoop_.reset();
            owner_->ReleaseEditor(this);
            return kResultFalse;
        }
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

void IEffectVST3View::Close() {
    if (!hostWindow_)
        return;
    if (owner_)
        owner_->CloseEditorWindow();
    // Takes the window's event handler and timer out of the host's run loop and closes the connection; the
    // loop calls only on this (the GUI) thread, so nothing runs between the two steps.
    platform::x11::DetachHostWindow(hostWindow_);
    hostWindow_ = nullptr;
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
    // The host sizes its own window; the editor's host window follows that window's real size by itself.
    rect_ = *newSize;
    resizeRequested_ = false;
    return kResultOk;
}

tresult IEffectVST3View::setFrame(IPlugFrame* frame) {
    frame_ = frame;
    return kResultOk;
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
