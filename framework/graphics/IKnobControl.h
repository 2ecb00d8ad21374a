#pragma once

#include "framework/graphics/IControl.h"

// A control whose value follows mouse drags and wheel turns.
class IKnobControl : public IControl {
public:
    enum Direction : int32_t { kVertical = 0, kHorizontal = 1 };

    // gearing: target-rectangle lengths of drag per full value range.
    IKnobControl(IEffectBase* plug, const IRECT& rect, int32_t paramIdx, int32_t direction, double gearing);

    void OnMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, IMouseState* mouse) override;
    void OnMouseWheel(int32_t x, int32_t y, IMouseState* mouse, int32_t notches) override;

    int32_t GetDirection() const { return mDirection; }
    double GetGearing() const { return mGearing; }
    void SetGearing(double gearing) { mGearing = gearing; }

protected:
    int32_t mDirection;
    double mGearing;
};
