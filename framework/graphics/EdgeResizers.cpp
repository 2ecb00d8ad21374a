/*
 * Two invisible controls along the editor's right and bottom edges turn a mouse drag into a new
 * base width or height. Each sets the resize cursor on hover, press and drag, and restores the
 * arrow on leave. A drag divides the mouse coordinate by the GUI scale and hands it to the
 * plug-in's resize helper, which holds it within limits. The new size is then applied at once.
 */
#include "framework/graphics/EdgeResizers.h"

#include "framework/IEffectBase.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "platform/Window.h"

// The strip spans the full height over the rightmost thickness pixels, e.g. thickness 8 on a
// 600-wide editor covers x 592 to 600.
HorisontalResizing::HorisontalResizing(IEffectBase* plug, IGraphics* editor, int32_t thickness)
    : IControl(plug, IRECT{editor->Width() - thickness, 0, editor->Width(), editor->Height()}, -1,
               IBlend{0, 1.0f}) {
    // Turns on the editor's mouse-over handling, which the hover cursor relies on.
    editor->HandleMouseOver(true);
}

void HorisontalResizing::OnMouseDown(int32_t, int32_t, IMouseState*) {
    platform::SetCursor(platform::CursorShape::SizeWestEast);
}

void HorisontalResizing::OnMouseDrag(int32_t x, int32_t, int32_t, int32_t, IMouseState*) {
    platform::SetCursor(platform::CursorShape::SizeWestEast);
    // Without a plug-in or a resize helper, a drag only shows the cursor.
    IEffectGUIResize* resize = GetPlug() != nullptr ? GetPlug()->GUIResize() : nullptr;
    if (resize == nullptr) {
        return;
    }
    // x is in scaled editor pixels, so x 900 at scale 1.5 asks for a base width of 600.
    resize->SetBaseWidthWithinLimits(x / resize->GUIScale());
    // Applied on every drag event, so the editor resizes while the mouse moves.
    resize->ApplyNewSize();
}

void HorisontalResizing::OnMouseOver(int32_t, int32_t, IMouseState*) {
    platform::SetCursor(platform::CursorShape::SizeWestEast);
}

void HorisontalResizing::OnMouseLeave() {
    platform::SetCursor(platform::CursorShape::Arrow);
}

// Mirrors the right strip: the full width over the bottom thickness rows.
VerticalResizing::VerticalResizing(IEffectBase* plug, IGraphics* editor, int32_t thickness)
    : IControl(plug, IRECT{0, editor->Height() - thickness, editor->Width(), editor->Height()}, -1,
               IBlend{0, 1.0f}) {
    editor->HandleMouseOver(true);
}

void VerticalResizing::OnMouseDown(int32_t, int32_t, IMouseState*) {
    platform::SetCursor(platform::CursorShape::SizeNorthSouth);
}

void VerticalResizing::OnMouseDrag(int32_t, int32_t y, int32_t, int32_t, IMouseState*) {
    platform::SetCursor(platform::CursorShape::SizeNorthSouth);
    IEffectGUIResize* resize = GetPlug() != nullptr ? GetPlug()->GUIResize() : nullptr;
    if (resize == nullptr) {
        return;
    }
    // y divided by the scale is the base height, as for the width.
    resize->SetBaseHeightWithinLimits(y / resize->GUIScale());
    resize->ApplyNewSize();
}

void VerticalResizing::OnMouseOver(int32_t, int32_t, IMouseState*) {
    platform::SetCursor(platform::CursorShape::SizeNorthSouth);
}

void VerticalResizing::OnMouseLeave() {
    platform::SetCursor(platform::CursorShape::Arrow);
}
