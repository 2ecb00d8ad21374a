#pragma once

#include "framework/graphics/IControl.h"

class IEffectBase;
class IGraphics;

// The two edge strips of a resizable editor: dragging the right one sets the base width, the bottom one the
// base height, each held within the current view mode's limits. They draw nothing.

// The strip along the editor's right edge.
class HorisontalResizing : public IControl {
public:
    HorisontalResizing(IEffectBase* plug, IGraphics* editor, int32_t thickness);

    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, IMouseState* mouse) override;
    void OnMouseOver(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseLeave() override;
    bool Draw(IGraphics*) override { return true; }
};

// The strip along the editor's bottom edge.
class VerticalResizing : public IControl {
public:
    VerticalResizing(IEffectBase* plug, IGraphics* editor, int32_t thickness);

    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, IMouseState* mouse) override;
    void OnMouseOver(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseLeave() override;
    bool Draw(IGraphics*) override { return true; }
};
