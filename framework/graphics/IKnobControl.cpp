#include "framework/graphics/IKnobControl.h"

#include <cmath>

IKnobControl::IKnobControl(IEffectBase* plug, const IRECT& rect, int32_t paramIdx, int32_t direction,
                           double gearing)
    : IControl(plug, rect, paramIdx, IBlend{0, 1.0f}), mDirection(direction), mGearing(gearing) {}

void IKnobControl::OnMouseDrag(int32_t, int32_t, int32_t dx, int32_t dy, IMouseState* mouse) {
    const bool fine = mouse && (mouse->C || mouse->S);
    const double gearing = fine ? mGearing * 10.0 : mGearing;
    // Upward drags raise the value: one target height (or width) of drag changes it by 1 / gearing.
    const double delta = mDirection == kVertical
                             ? dy / static_cast<double>(mTargetRect.T - mTargetRect.B) / gearing
                             : dx / static_cast<double>(mTargetRect.R - mTargetRect.L) / gearing;
    // A target of zero extent or a gearing of 0 gives no usable step; nothing changes then.
    if (!std::isfinite(delta)) {
        return;
    }
    SetValue(GetValue() + delta);
    SetDirty(true);
}

void IKnobControl::OnMouseWheel(int32_t, int32_t, IMouseState* mouse, int32_t notches) {
    const bool fine = mouse && (mouse->C || mouse->S);
    SetValue(GetValue() + notches * (fine ? 0.001 : 0.01));
    SetDirty(true);
}
