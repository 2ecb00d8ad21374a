/*
 * Keeps the editor's controls in one layered list, where a control's list index is its layer:
 * drawing goes from index 0 upward so later controls cover earlier ones, and mouse searches go
 * from the top down. Values pass between the plug-in and the controls, dirty controls are drawn
 * into a back buffer that is then copied to the screen, and mouse and key events go to the
 * captured or hit control. A parameter control's press opens an edit gesture with the plug-in, and
 * this file ends it. When the plug-in has a resizing layer, the last three controls belong to it
 * and stay out of layer moves and live-edit picking.
 */
#include "framework/graphics/IGraphics.h"

#include "framework/IEffectBase.h"
#include "framework/IParameter.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/LiveEditor.h"
#include "platform/Raster.h"

#include <cstring>

namespace {
// Whether the rectangles share at least one pixel.
bool OverlapsStrictly(const IRECT& a, const IRECT& b) {
    // The comparisons are strict, so rectangles that only touch do not count: a with R = 10 and b
    // with L = 10 share no pixel.
    return a.L < b.R && b.L < a.R && a.T < b.B && b.T < a.B;
}
} // namespace

IGraphics::IGraphics(IEffectBase* plug) : mPlug(plug) {}

// The key catcher goes first. Controls are then taken out from the last to the first, and each one
// is removed from the list before it is deleted.
IGraphics::~IGraphics() {
    mKeyCatcher.reset();
    for (int32_t i = mControls.Count() - 1; i >= 0; --i) {
        IControl* control = mControls.Get(i);
        mControls.DeleteAt(i);
        delete control;
    }
    mBackBuffer.reset();
}

// A new back buffer of the new size replaces the old one before the plug-in is asked to resize the
// host window.
void IGraphics::Resize(int32_t width, int32_t height) {
    mWidth = width;
    mHeight = height;
    mBackBuffer.reset();
    CreateBackBuffer();
    if (mPlug) {
        mPlug->RequestEditorResize(width, height);
    }
}

bool IGraphics::IsWindowOpen() {
    return GetWindowHandle() != nullptr;
}

const char* IGraphics::GetDrawingAPIName() {
    return "";
}

void IGraphics::HideMouseCursor() {}

void IGraphics::ShowMouseCursor() {}

// A null control gets a static -1. When Add does not grow the list, the control is marked -1.
// Otherwise every control is renumbered so that each index again equals its position.
const int32_t& IGraphics::AttachControl(IControl* control) {
    static const int32_t kNotAttached = -1;
    if (!control) {
        return kNotAttached;
    }
    const int32_t countBefore = mControls.Count();
    mControls.Add(control);
    if (mControls.Count() == countBefore) {
        control->SetListIndex(-1);
        return control->ListIndex();
    }
    RenumberControls();
    return control->ListIndex();
}

// No renumbering happens here, so the new control's list index stays stale until the caller
// renumbers, as SwapControlLayers does.
void IGraphics::ReplaceControl(int32_t index, IControl* control) {
    if (!control || !mControls.Get(index)) {
        return;
    }
    // The list only refers to its controls, so taking one out does not delete it; the slot is reused.
    mControls.DeleteAt(index);
    mControls.InsertAt(index, control);
}

void IGraphics::RenumberControls() {
    for (int32_t i = 0; i < mControls.Count(); ++i) {
        mControls.Get(i)->SetListIndex(i);
    }
}

// Layer 0 (the background) and the resizing layer's controls cannot move. With 10 controls and a
// resizing layer the limit is 7, so from and to must lie in 1..6. The controls between the two
// positions shift by one.
void IGraphics::MoveControlLayer(int32_t from, int32_t to) {
    const int32_t limit = mControls.Count() - (HasGUIResize() ? IEffectGUIResize::kControlCount : 0);
    if (from <= 0 || from >= limit || to <= 0 || to >= limit) {
        return;
    }
    IControl* control = mControls.Get(from);
    mControls.DeleteAt(from);
    mControls.InsertAt(to, control);
    RenumberControls();
}

// The layer range is the same as in MoveControlLayer. The two controls trade slots through
// ReplaceControl, and the list is renumbered afterwards.
void IGraphics::SwapControlLayers(int32_t a, int32_t b) {
    const int32_t limit = mControls.Count() - (HasGUIResize() ? IEffectGUIResize::kControlCount : 0);
    if (a <= 0 || a >= limit || b <= 0 || b >= limit) {
        return;
    }
    IControl* controlA = mControls.Get(a);
    IControl* controlB = mControls.Get(b);
    ReplaceControl(a, controlB);
    ReplaceControl(b, controlA);
    RenumberControls();
}

// A plain value is first normalised by its parameter, and an unknown parameter changes nothing.
// Each control's main binding takes the value, and so does at most one extra binding per control:
// the first entry that matches.
void IGraphics::SetControlsFromPlug(int32_t paramIdx, double value, bool normalized) {
    if (!normalized) {
        IParameter* param = mPlug ? mPlug->ParameterAt(paramIdx) : nullptr;
        if (!param) {
            return;
        }
        value = param->NormalizeValue(value);
    }
    for (int32_t i = 0; i < mControls.Count(); ++i) {
        IControl* control = mControls.Get(i);
        if (control->ParamIdx() == paramIdx) {
            control->TakeValueFromPlug(value);
        }
        for (int32_t entry = 0; entry < control->NExtraParams(); ++entry) {
            if (control->GetExtraParam(entry)->paramIdx == paramIdx) {
                control->TakeExtraParamValueFromPlug(entry, value);
                break;
            }
        }
    }
}

// Only main bindings are updated here, and they take the value as a user change.
void IGraphics::SetControlsFromEditor(int32_t paramIdx, double normalizedValue) {
    for (int32_t i = 0; i < mControls.Count(); ++i) {
        IControl* control = mControls.Get(i);
        if (control->ParamIdx() == paramIdx) {
            control->TakeValueFromUser(normalizedValue);
        }
    }
}

void IGraphics::MarkAllControlsDirty() {
    for (int32_t i = 0; i < mControls.Count(); ++i) {
        mControls.Get(i)->SetDirty(false);
    }
}

// Enum parameters, and Bool parameters that have display texts, get a popup menu. All others get a
// text entry.
void IGraphics::PromptParameterEntry(IControl* control, IParameter* param, IRECT* rect) {
    if (!control || !param || !rect) {
        return;
    }
    const bool useMenu = param->Kind() == ParameterKind::Enum ||
                         (param->Kind() == ParameterKind::Bool && param->DisplayTextCount() > 0);
    if (useMenu) {
        char currentText[IParameter::kDisplayTextSize];
        param->FormatDisplayText(currentText);
        IMenu menu;
        // Items are ordered by value, whatever the order of the display texts. Item i shows the
        // text whose value is i, or an empty text if none has it. The item whose text equals the
        // current display text is checked.
        for (int32_t i = 0; i < param->DisplayTextCount(); ++i) {
            const char* text = "";
            for (int32_t j = 0; j < param->DisplayTextCount(); ++j) {
                const DisplayTextEntry* entry = param->DisplayTextAt(j);
                if (entry->value == i) {
                    text = entry->text;
                    break;
                }
            }
            menu.AddItem(text, std::strcmp(text, currentText) == 0 ? IMenuItem::kChecked : 0);
        }
        const IMenu* chosen = ShowPopupMenu(menu, rect);
        if (chosen && chosen->chosenItem >= 0) {
            // NormalizeValue holds the chosen index within the parameter's range first.
            control->TakeValueFromUser(param->NormalizeValue(chosen->chosenItem));
        }
        return;
    }

    // The number alone (negated when the display is, with the display precision), as the entry reads it.
    char text[IParameter::kDisplayTextSize];
    param->FormatDisplayTextFor(param->Value(), false, text, false);
    ShowTextEntry(control, control->GetTextStyle(), rect, text, param);
}

// The generation counter changes with every new buffer.
void IGraphics::CreateBackBuffer() {
    mBackBuffer = std::make_unique<Raster_SysBitmap>(mWidth, mHeight);
    ++mBackBufferGeneration;
}

// Four one-pixel lines are drawn straight into the back buffer in copy mode, so the corners are
// drawn twice. The buffer must already exist.
bool IGraphics::DrawRectOutline(const IARGB& color, const IRECT& rect) {
    Raster_SysBitmap* bitmap = mBackBuffer.get();
    const uint32_t pixel = color.ToPixel();
    Raster_Line(bitmap, rect.L, rect.T, rect.R, rect.T, pixel, 1.0f, Raster_ModeCopy, false);
    Raster_Line(bitmap, rect.L, rect.B, rect.R, rect.B, pixel, 1.0f, Raster_ModeCopy, false);
    Raster_Line(bitmap, rect.L, rect.T, rect.L, rect.B, pixel, 1.0f, Raster_ModeCopy, false);
    Raster_Line(bitmap, rect.R, rect.T, rect.R, rect.B, pixel, 1.0f, Raster_ModeCopy, false);
    return true;
}

// The area passed in is only grown by union, never reset, so the caller supplies its starting
// value. Controls with pending push flags are marked dirty before the check.
bool IGraphics::FindDirtyArea(IRECT& area) {
    bool dirty = false;
    for (int32_t i = 0; i < mControls.Count(); ++i) {
        IControl* control = mControls.Get(i);
        if (control->Extras().pendingPushFlags != 0) {
            control->SetDirty(true);
        }
        // Hidden controls count too, so hiding one repaints where it was.
        if (control->IsDirty()) {
            area = area.Union(control->GetDrawRECT());
            dirty = true;
        }
    }
    return dirty;
}

// The lock is held for the whole pass and for the copy to the screen.
bool IGraphics::Draw(IRECT* area) {
    RecursiveLockGuard guard(&mLock);
    if (!area) {
        return false;
    }
    // While a live resize is under way the whole editor shows the resizing layer's background only.
    IEffectGUIResize* resize = mPlug ? mPlug->GUIResize() : nullptr;
    if (resize && resize->IsLiveResizing()) {
        IRECT whole{0, 0, mWidth, mHeight};
        resize->DrawLiveResizeBackground(this, &whole);
        return CopyToScreen(&whole);
    }
    if (mControls.Count() == 0) {
        return true;
    }
    mDrawArea = *area;
    const IRECT editorRect{0, 0, mWidth, mHeight};
    for (int32_t i = 0; i < mControls.Count(); ++i) {
        IControl* control = mControls.Get(i);
        const IRECT& rect = control->GetDrawRECT();
        if (area->Intersects(rect)) {
            if (!control->IsHidden()) {
                control->Draw(this);
            }
            control->SetClean();
        } else if (!OverlapsStrictly(editorRect, rect)) {
            // Never inside any paint area: keeping it dirty would only make every tick repaint in vain.
            control->SetClean();
        }
        // Any other control outside the area keeps its marks until a pass covers it.
    }
    // The live editor's overlay runs after all controls have drawn and before the copy, so it
    // appears on top.
    if (mLiveEdit.enabled && mPlug && mPlug->GetLiveEditor()) {
        mPlug->GetLiveEditor()->Run(mPlug, this);
    }
    return CopyToScreen(area);
}

// The last control attached wins. Hidden and greyed controls are skipped, and -1 means nothing was
// hit.
int32_t IGraphics::HitSearch(int32_t x, int32_t y) {
    for (int32_t i = mControls.Count() - 1; i >= 0; --i) {
        IControl* control = mControls.Get(i);
        if (!control->IsHidden() && !control->IsGreyed() && control->HitTest(x, y)) {
            return i;
        }
    }
    return -1;
}

bool IGraphics::HasGUIResize() const {
    return mPlug && mPlug->GUIResize();
}

// The open parameter is cleared before the plug-in is told, so a call back into this method finds
// nothing left to end.
void IGraphics::EndOpenEdit() {
    if (mOpenEditParam < 0) {
        return;
    }
    const int32_t param = mOpenEditParam;
    mOpenEditParam = -1;
    if (mPlug) {
        mPlug->EndParameterEdit(param);
    }
}

void IGraphics::OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) {
    if (mLiveEdit.enabled) {
        const int32_t picked = LiveEditHitTest(x, y);
        if (picked >= 0) {
            mLiveEdit.hitIndex = picked;
        }
    }
    if (mouse) {
        mLiveEdit.mouse = *mouse;
    }
    // The capture is cleared before the hit search, so a press on empty space leaves no control
    // captured.
    mMouseX = -1;
    mMouseY = -1;
    mMouseCapture = -1;
    // A gesture whose release never arrived ends before a new one begins.
    EndOpenEdit();

    const int32_t index = HitSearch(x, y);
    if (index < 0) {
        return;
    }
    IControl* control = mControls.Get(index);
    mMouseCapture = index;
    mMouseX = x;
    mMouseY = y;

    const int32_t param = control->ParamIdx();
    const bool rightButton = mouse && mouse->R;
    if (mPlug && mPlug->HostApiKind() == ApiKind::Vst3 && rightButton) {
        // The VST3 host shows its own context menu for parameter controls; the control never sees the click.
        if (param >= 0) {
            mMouseCapture = -1;
            mMouseX = -1;
            mMouseY = -1;
            mPlug->OpenHostContextMenu(param, x, y);
            return;
        }
    } else if (param >= 0 && mPlug && !control->SendsOwnEdits()) {
        mPlug->BeginParameterEdit(param);
        mOpenEditParam = param;
    }

    // During live editing the control still gets captured, but it never sees the press.
    if (!LiveEditing()) {
        control->OnMouseDown(x, y, mouse);
    }
    // A popup menu shown by the control gives up the capture and swallows the release: end the gesture now.
    if (mMouseCapture < 0) {
        EndOpenEdit();
    }
}

void IGraphics::OnMouseUp(int32_t x, int32_t y, IMouseState* mouse) {
    mLiveEdit.hitIndex = -1;
    if (mouse) {
        mLiveEdit.mouse = *mouse;
        mLiveEdit.mouse.C = false;
    }
    // The captured control gets the release even when the pointer has left it. Only without a
    // capture does the control under the pointer get it.
    const int32_t index = mMouseCapture >= 0 ? mMouseCapture : HitSearch(x, y);
    mMouseX = -1;
    mMouseY = -1;
    mMouseCapture = -1;
    IControl* control = mControls.Get(index);
    if (control && !LiveEditing()) {
        control->OnMouseUp(x, y, mouse);
    }
    // Only a gesture that a press began is ended, whatever lies under the pointer now.
    EndOpenEdit();
}

// Answers false only when mouse-over handling is off.
bool IGraphics::OnMouseOver(int32_t x, int32_t y, IMouseState* mouse) {
    if (mouse) {
        mLiveEdit.mouse.S = mouse->S;
    }
    if (!mHandleMouseOver) {
        return false;
    }
    int32_t index = mMouseCapture;
    if (index < 0) {
        for (int32_t i = mControls.Count() - 1; i >= 0; --i) {
            IControl* candidate = mControls.Get(i);
            // Unlike HitSearch, a greyed control counts here when it asks for mouse-over while
            // greyed. While a control is captured, the search is skipped.
            if (!candidate->IsHidden() && (!candidate->IsGreyed() || candidate->MouseOverWhenGreyed()) &&
                candidate->HitTest(x, y)) {
                index = i;
                break;
            }
        }
    }
    IControl* control = mControls.Get(index);
    if (!control) {
        return true;
    }
    mMouseX = x;
    mMouseY = y;
    control->OnMouseOver(x, y, mouse);
    // The new control gets OnMouseOver before the previous one gets OnMouseLeave.
    if (mMouseOver >= 0 && mMouseOver != index) {
        if (IControl* previous = mControls.Get(mMouseOver)) {
            previous->OnMouseLeave();
        }
    }
    mMouseOver = index;
    return true;
}

void IGraphics::OnMouseLeave() {
    for (int32_t i = 0; i < mControls.Count(); ++i) {
        mControls.Get(i)->OnMouseLeave();
    }
    mMouseOver = -1;
}

// Any capture and open gesture end first. Answers true only when the double click was turned into
// a press.
bool IGraphics::OnMouseDoubleClick(int32_t x, int32_t y, IMouseState* mouse) {
    mMouseX = -1;
    mMouseY = -1;
    mMouseCapture = -1;
    EndOpenEdit();
    const int32_t index = HitSearch(x, y);
    if (index < 0) {
        return false;
    }
    IControl* control = mControls.Get(index);
    if (control->DoubleClickAsMouseDown()) {
        // Handled as a second press, without beginning an edit.
        mMouseCapture = index;
        mMouseX = x;
        mMouseY = y;
        if (!LiveEditing()) {
            control->OnMouseDown(x, y, mouse);
        }
        return true;
    }
    if (!LiveEditing()) {
        control->OnMouseDoubleClick(x, y, mouse);
    }
    return false;
}

void IGraphics::OnMouseWheel(int32_t x, int32_t y, IMouseState* mouse, int32_t notches) {
    const int32_t index = mMouseCapture >= 0 ? mMouseCapture : HitSearch(x, y);
    if (IControl* control = mControls.Get(index)) {
        control->OnMouseWheel(x, y, mouse, notches);
    }
}

// A hit control's answer is final, even when it is false, so the key catcher only gets keys that
// land on no control or on the background.
bool IGraphics::OnKeyDown(int32_t x, int32_t y, KeyCode key) {
    // E switches live editing, which redraws everything.
    if (mLiveEdit.enabled && key == KEY_ALPHA_E) {
        MarkAllControlsDirty();
    }
    mLiveEdit.lastKey = key;
    const int32_t index = mMouseCapture >= 0 ? mMouseCapture : HitSearch(x, y);
    // The background (control 0) does not take keys.
    if (index > 0) {
        if (IControl* control = mControls.Get(index)) {
            return control->OnKeyDown(x, y, key);
        }
    }
    return mKeyCatcher ? mKeyCatcher->OnKeyDown(x, y, key) : false;
}

// The catcher's holder is reset, so a previous catcher is replaced.
void IGraphics::SetKeyCatcher(IControl* control) {
    mKeyCatcher.reset(control);
}

// While a pick is held from a press, the same control keeps being answered. Otherwise the search
// uses the rectangles of the current rect mode and includes the background and hidden controls.
// With 10 controls and a resizing layer, it searches indices 6 down to 0.
int32_t IGraphics::LiveEditHitTest(int32_t x, int32_t y) {
    if (mLiveEdit.hitIndex >= 0) {
        return mLiveEdit.hitIndex;
    }
    const int32_t last = mControls.Count() - 1 - (HasGUIResize() ? IEffectGUIResize::kControlCount : 0);
    for (int32_t i = last; i >= 0; --i) {
        if (LiveEditor::ModeRect(mControls.Get(i), mLiveEdit.rectMode).Contains(x, y)) {
            return i;
        }
    }
    return -1;
}
