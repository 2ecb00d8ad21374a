#pragma once
// The editor view a VST3 host embeds in its own window: opens the plug-in's editor window inside the host's
// X11 window, reports its size, carries the resizing the plug-in starts to the host's frame, and has the
// window's X events and redraw timer run by the host's run loop (one event handler and one timer per open
// view, no thread of its own).

#include "platform/Types.h"
#include "platform/vst3/Vst3Interfaces.h"

#include <atomic>
#include <cstdint>
#include <memory>

class IEffectVST3;
class Vst3RunLoop;

class IEffectVST3View final : public vst3::IPlugView {
public:
    // Holds one counted reference to the owner and joins its view list; the host owns the view's first
    // reference.
    explicit IEffectVST3View(IEffectVST3* owner);

    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
    vst3::tresult attached(void* parent, vst3::FIDString type) override;
    vst3::tresult removed() override;
    vst3::tresult onWheel(float) override { return vst3::kResultFalse; }
    vst3::tresult onKeyDown(vst3::char16, int16_t, int16_t) override { return vst3::kResultFalse; }
    vst3::tresult onKeyUp(vst3::char16, int16_t, int16_t) override { return vst3::kResultFalse; }
    vst3::tresult getSize(vst3::ViewRect* size) override;
    vst3::tresult onSize(vst3::ViewRect* newSize) override;
    vst3::tresult onFocus(vst3::TBool) override { return vst3::kResultFalse; }
    vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
    vst3::tresult canResize() override { return vst3::kResultFalse; }
    vst3::tresult checkSizeConstraint(vst3::ViewRect*) override { return vst3::kResultFalse; }

    // The plug-in asks for a new editor size (only for the view that holds the editor window).
    void RequestResize(int32_t width, int32_t height);
    // The owner is going away (only when a host released it while views still existed).
    void ForgetOwner() { owner_ = nullptr; }

    bool ResizeRequested() const { return resizeRequested_; }
    const vst3::ViewRect& ViewRect() const { return rect_; }

private:
    ~IEffectVST3View();
    void Close();

    std::atomic<uint32_t> refCount_{1};
    IEffectVST3* owner_;
    bool resizeRequested_ = false;
    vst3::ViewRect rect_{};
    vst3::IPlugFrame* frame_ = nullptr;
    std::unique_ptr<Vst3RunLoop> runLoop_;
    // The platform window that stands for the host's X11 window, in which the editor window opens.
    platform::WindowHandle hostWindow_ = nullptr;
};
