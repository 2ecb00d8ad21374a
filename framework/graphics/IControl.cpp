/*
 * Base behaviour of editor controls: most mouse and key handlers do nothing, a right press opens
 * the value prompt and a double click restores the default. Values arrive two ways:
 * TakeValueFromPlug sets a value without pushing it back, while TakeValueFromUser pushes it
 * through SetDirty(true) to the bound parameter and any linked value and name displays. SetDirty
 * always clamps first, and SetClean and IsDirty turn the atomic dirty and redraw-requested flags
 * into the editor's redraw check. Extra parameter bindings live as a packed array of IExtraParam
 * inside a GrowableBuffer.
 */
#include "framework/graphics/IControl.h"

#include "framework/IEffectBase.h"
#include "framework/IParameter.h"
#include "framework/graphics/IDisplayTextControl.h"
#include "framework/graphics/IGraphics.h"

#include <algorithm>

namespace {
// Longest display text and unit label a linked value display receives.
constexpr int32_t kLinkedTextLength = 32;
} // namespace

IControl::IControl(IEffectBase* plug, const IRECT& rect, int32_t paramIdx, IBlend blend)
    : mPlug(plug), mDrawRect(rect), mTargetRect(rect), mUnscaledRect(rect), mParamIdx(paramIdx),
      mExtraParams(GrowableBuffer::kDataGranularity), mBlend(blend) {}

IControl::~IControl() = default;

void IControl::OnMouseDown(int32_t, int32_t, IMouseState* mouse) {
    if (mouse && mouse->R) {
        PromptForValue();
    }
}

void IControl::OnMouseUp(int32_t, int32_t, IMouseState*) {}

void IControl::OnMouseDrag(int32_t, int32_t, int32_t, int32_t, IMouseState*) {}

void IControl::OnMouseDoubleClick(int32_t, int32_t, IMouseState*) {
    const double defaultValue = GetDefaultValue();
    // mDefaultValue starts at -1, so a double click before the first value from the plug-in does
    // nothing.
    if (defaultValue >= 0.0) {
        SetValue(defaultValue);
        SetDirty(true);
    }
}

void IControl::OnMouseWheel(int32_t, int32_t, IMouseState*, int32_t) {}

bool IControl::OnKeyDown(int32_t, int32_t, KeyCode) {
    return false;
}

void IControl::OnMouseOver(int32_t, int32_t, IMouseState*) {}

void IControl::OnMouseLeave() {}

void IControl::OnScaleChanged(double) {}

void IControl::TakeValueFromPlug(double value) {
    // The first value from the plug-in becomes the default, without a redraw.
    if (GetDefaultValue() < 0.0) {
        SetValue(value);
        SetDefaultValue(value);
        return;
    }
    // An equal value causes no redraw. A different one is not pushed back to the plug-in
    // (SetDirty(false)), and RequestRedraw makes sure SetClean carries it into the next dirty
    // check.
    if (value != GetValue()) {
        SetValue(value);
        SetDirty(false);
        RequestRedraw();
    }
}

void IControl::TakeValueFromUser(double value) {
    if (value != GetValue()) {
        SetValue(value);
        SetDirty(true);
        RequestRedraw();
    }
}

void IControl::TakeTextFromUser(const char*) {}

void IControl::Hide(bool hide) {
    mHidden.store(hide, std::memory_order_release);
    RequestRedraw();
    SetDirty(false);
}

void IControl::SetGreyed(bool greyed) {
    mGreyed = greyed;
    mBlend.weight = greyed ? 0.25f : 1.0f;
    SetDirty(false);
}

bool IControl::HitTest(int32_t x, int32_t y) {
    return mTargetRect.Contains(x, y);
}

void IControl::SetDirty(bool pushToPlug) {
    const double value = GetValue();
    // With the default range 0 to 1, 1.3 becomes 1.0 and -0.2 becomes 0.0. The low bound is tested
    // first, so if low exceeds high, values below low become low and all others become high.
    SetValue(value < mClampLow ? mClampLow : std::min(mClampHigh, value));
    mDirty.store(true, std::memory_order_release);

    // A control with no plug-in or a negative parameter index is only clamped and marked.
    if (!pushToPlug || !mPlug || mParamIdx < 0) {
        return;
    }
    // The value handed over is the clamped one.
    mPlug->SetParameterFromEditor(mParamIdx, GetValue());

    IParameter* param = mPlug->ParameterAt(mParamIdx);
    if (!param) {
        return;
    }
    if (mValueDisplay) {
        char displayText[IParameter::kDisplayTextSize];
        param->FormatDisplayText(displayText);
        GrowableString text;
        // The display text and the unit label are each cut to kLinkedTextLength characters, with
        // one space between them.
        text.Set(displayText, kLinkedTextLength);
        text.Append(" ");
        text.Append(param->HostUnitLabel(), kLinkedTextLength);
        mValueDisplay->SetDisplayText(text.Get());
    }
    if (mNameDisplay) {
        mNameDisplay->SetDisplayText(param->Name());
    }
}

void IControl::SetClean() {
    // The dirty flag takes the pending redraw request, and the request is cleared in a single
    // exchange. A request made while the editor draws therefore keeps the control dirty for the
    // next check.
    mDirty.store(mRedrawRequested.exchange(false, std::memory_order_acq_rel), std::memory_order_release);
}

bool IControl::IsDirty() {
    return mDirty.load(std::memory_order_acquire);
}

void IControl::TakeExtraParamValueFromPlug(int32_t entry, double value) {
    IExtraParam* extra = GetExtraParam(entry);
    if (extra && extra->value != value) {
        extra->value = value;
        SetDirty(false);
        RequestRedraw();
    }
}

void IControl::PromptForValue() {
    // mPromptDisabled starts true, so a control prompts only after SetPromptDisabled(false).
    if (mParamIdx < 0 || mPromptDisabled || !mPlug) {
        return;
    }
    IParameter* param = mPlug->ParameterAt(mParamIdx);
    IGraphics* editor = mPlug->Editor();
    if (!param || !editor) {
        return;
    }
    IRECT rect = mDrawRect;
    // A parameter without display texts gets a small box; one with display texts uses the whole
    // draw rect.
    if (param->DisplayTextCount() == 0) {
        // A 40 x 16 box centred on the draw rect.
        const auto cx = static_cast<int32_t>(static_cast<float>(mDrawRect.L + mDrawRect.R) * 0.5f);
        // For example, a draw rect from 100,50 to 200,70 has its centre at 150,60, which gives a
        // box from 130,52 to 170,68.
        const auto cy = static_cast<int32_t>(static_cast<float>(mDrawRect.T + mDrawRect.B) * 0.5f);
        rect = {cx - 20, cy - 8, cx + 20, cy + 8};
    }
    editor->PromptParameterEntry(this, param, &rect);
    RequestRedraw();
}

bool IControl::AddExtraParam(const IExtraParam& entry) {
    const int32_t count = NExtraParams();
    // The byte size grows by one entry; for example, with two entries it becomes 3 x
    // sizeof(IExtraParam). Any other size after Resize means the entry is not stored.
    const auto wanted = static_cast<int32_t>((count + 1) * sizeof(IExtraParam));
    mExtraParams.Resize(wanted, false);
    if (mExtraParams.Size() != wanted) {
        return false;
    }
    static_cast<IExtraParam*>(mExtraParams.Data())[count] = entry;
    return true;
}

int32_t IControl::NExtraParams() const {
    // The count comes from the size in bytes, so the buffer must only ever hold whole entries.
    return mExtraParams.Size() / static_cast<int32_t>(sizeof(IExtraParam));
}

IExtraParam* IControl::GetExtraParam(int32_t entry) {
    // An out-of-range entry answers null, which TakeExtraParamValueFromPlug ignores.
    if (entry < 0 || entry >= NExtraParams()) {
        return nullptr;
    }
    return static_cast<IExtraParam*>(mExtraParams.Data()) + entry;
}
