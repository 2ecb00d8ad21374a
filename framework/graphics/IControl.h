#pragma once

#include "framework/GrowableBuffer.h"
#include "framework/GrowableString.h"
#include "framework/graphics/IBlend.h"
#include "framework/graphics/IExtraParam.h"
#include "framework/graphics/IMouseState.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/ITextStyle.h"
#include "framework/graphics/KeyCode.h"

#include <atomic>
#include <cstdint>

class IDisplayTextControl;
class IEffectBase;
class IGraphics;

// Per-control requests that the editor looks at on every redraw check.
struct IControlExtras {
    // One bit per pending push; while any bit is set the editor marks the control dirty on every check.
    uint32_t pendingPushFlags = 0;
};

// Base of everything the editor draws and routes the mouse and keyboard to. Owned by the editor once
// attached.
//
// The value and the dirty, redraw-requested and hidden flags may be written by the audio thread while the
// editor thread draws, so they are atomics. A plain mark that races with SetClean may go unseen until the
// next mark; a change that also requests a redraw (a value from the plug-in) is always drawn.
class IControl {
public:
    IControl(IEffectBase* plug, const IRECT& rect, int32_t paramIdx, IBlend blend);
    virtual ~IControl();
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    virtual void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse);
    virtual void OnMouseUp(int32_t x, int32_t y, IMouseState* mouse);
    virtual void OnMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, IMouseState* mouse);
    virtual void OnMouseDoubleClick(int32_t x, int32_t y, IMouseState* mouse);
    virtual void OnMouseWheel(int32_t x, int32_t y, IMouseState* mouse, int32_t notches);
    virtual bool OnKeyDown(int32_t x, int32_t y, KeyCode key);
    virtual void OnMouseOver(int32_t x, int32_t y, IMouseState* mouse);
    virtual void OnMouseLeave();
    virtual bool Draw(IGraphics* graphics) = 0;
    virtual void OnScaleChanged(double scale);
    virtual void TakeValueFromPlug(double value);
    virtual void TakeValueFromUser(double value);
    virtual void TakeTextFromUser(const char* text);
    virtual void Hide(bool hide);
    virtual void SetGreyed(bool greyed);
    virtual bool HitTest(int32_t x, int32_t y);
    // Clamps the value and marks the control dirty; with pushToPlug, hands the value to the bound parameter.
    virtual void SetDirty(bool pushToPlug);
    // dirty := redraw requested; redraw requested := false.
    virtual void SetClean();
    virtual bool IsDirty();
    virtual void TakeExtraParamValueFromPlug(int32_t entry, double value);

    // Opens the value prompt (when prompts are enabled and a parameter is bound).
    void PromptForValue();

    IEffectBase* GetPlug() const { return mPlug; }

    const IRECT& GetDrawRECT() const { return mDrawRect; }
    void SetDrawRECT(const IRECT& rect) { mDrawRect = rect; }
    const IRECT& GetTargetRECT() const { return mTargetRect; }
    void SetTargetRECT(const IRECT& rect) { mTargetRect = rect; }
    const IRECT& GetUnscaledRECT() const { return mUnscaledRect; }
    void SetUnscaledRECT(const IRECT& rect) { mUnscaledRect = rect; }

    int32_t ParamIdx() const { return mParamIdx; }
    void SetParamIdx(int32_t paramIdx) { mParamIdx = paramIdx; }

    // Position in the editor's list; the reference follows later reorderings.
    const int32_t& ListIndex() const { return mListIndex; }
    void SetListIndex(int32_t index) { mListIndex = index; }

    double GetValue() const { return mValue.load(std::memory_order_relaxed); }
    void SetValue(double value) { mValue.store(value, std::memory_order_relaxed); }
    double GetDefaultValue() const { return mDefaultValue.load(std::memory_order_relaxed); }
    void SetDefaultValue(double value) { mDefaultValue.store(value, std::memory_order_relaxed); }
    double GetClampLow() const { return mClampLow; }
    double GetClampHigh() const { return mClampHigh; }
    void SetClamp(double low, double high) {
        mClampLow = low;
        mClampHigh = high;
    }

    bool IsHidden() const { return mHidden.load(std::memory_order_acquire); }
    bool IsGreyed() const { return mGreyed; }
    bool IsRedrawRequested() const { return mRedrawRequested.load(std::memory_order_acquire); }
    void RequestRedraw() { mRedrawRequested.store(true); }

    bool IsPromptDisabled() const { return mPromptDisabled; }
    void SetPromptDisabled(bool disabled) { mPromptDisabled = disabled; }
    bool DoubleClickAsMouseDown() const { return mDoubleClickAsMouseDown; }
    void SetDoubleClickAsMouseDown(bool enable) { mDoubleClickAsMouseDown = enable; }
    // A control that sends the begin and end of its own edits: a press on it begins none.
    bool SendsOwnEdits() const { return mSendsOwnEdits; }
    void SetSendsOwnEdits(bool enable) { mSendsOwnEdits = enable; }
    bool MouseOverWhenGreyed() const { return mMouseOverWhenGreyed; }
    void SetMouseOverWhenGreyed(bool enable) { mMouseOverWhenGreyed = enable; }

    const IBlend& GetBlend() const { return mBlend; }
    ITextStyle* GetTextStyle() { return &mTextStyle; }
    int32_t GetTextEntryLength() const { return mTextEntryLength; }
    void SetTextEntryLength(int32_t length) { mTextEntryLength = length; }

    const char* GetTooltip() const { return mTooltip.Get(); }
    void SetTooltip(const char* text) { mTooltip.Set(text); }

    // Displays that receive the bound parameter's display text and name on every push; not owned.
    void LinkValueDisplay(IDisplayTextControl* display) { mValueDisplay = display; }
    void LinkNameDisplay(IDisplayTextControl* display) { mNameDisplay = display; }

    // Further parameter bindings; false when the list cannot grow.
    bool AddExtraParam(const IExtraParam& entry);
    int32_t NExtraParams() const;
    IExtraParam* GetExtraParam(int32_t entry);

    IControlExtras& Extras() { return mExtras; }

protected:
    int32_t mTextEntryLength = 7;
    ITextStyle mTextStyle;
    IEffectBase* mPlug;
    IRECT mDrawRect;
    IRECT mTargetRect;
    IRECT mUnscaledRect;
    int32_t mParamIdx;
    int32_t mListIndex = 0;
    GrowableBuffer mExtraParams;
    std::atomic<double> mValue{0.0};
    std::atomic<double> mDefaultValue{-1.0}; // negative: none
    double mClampLow = 0.0;
    double mClampHigh = 1.0;
    std::atomic<bool> mDirty{true};
    std::atomic<bool> mHidden{false};
    bool mGreyed = false;
    std::atomic<bool> mRedrawRequested{false};
    bool mPromptDisabled = true;
    bool mDoubleClickAsMouseDown = false;
    bool mSendsOwnEdits = false;
    bool mMouseOverWhenGreyed = false;
    IBlend mBlend;
    IDisplayTextControl* mValueDisplay = nullptr;
    IDisplayTextControl* mNameDisplay = nullptr;
    GrowableString mTooltip;
    IControlExtras mExtras;
};
