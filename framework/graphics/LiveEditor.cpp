/*
 * Records each control's rectangles, visibility and place by attach index, then edits that layout
 * once per Run pass. A pass reads the view mode, loads the header once and takes the latest key.
 * While editing it updates the hover cursor, follows the mouse to select, move, resize or
 * band-select, draws the overlay onto the back buffer, opens the context menu after a right press
 * and regenerates the header. Control 0 and the GUI-resize controls at the end of the list are
 * never edited. deleted_ holds attach indices, while selections and groupMembers_ hold current
 * list indices.
 */
#include "framework/graphics/LiveEditor.h"

#include "framework/IEffectBase.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "platform/Raster.h"
#include "platform/Window.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace {
// This is the height of every overlay text row, and also its character size.
constexpr int32_t kLabelHeight = 15;

// A centre as the editor takes it: halves truncated towards zero.
int32_t Centre(int32_t low, int32_t high) {
    return low + (high - low) / 2;
}

IRECT Moved(const IRECT& r, int32_t dx, int32_t dy) {
    return {r.L + dx, r.T + dy, r.R + dx, r.B + dy};
}

// Moves both rectangles by (dx, dy); resizing moves only their bottom-right corners.
void MoveOrResize(IRECT& draw, IRECT& target, int32_t dx, int32_t dy, bool resizing) {
    if (resizing) {
        draw.R += dx;
        draw.B += dy;
        target.R += dx;
        target.B += dy;
    } else {
        draw = Moved(draw, dx, dy);
        target = Moved(target, dx, dy);
    }
}

// snprintf cuts a long face to 31 characters plus the terminator. A null face gives "Verdana".
ITextStyle OverlayStyle(const char* face, int32_t size, const IARGB& colour, int32_t align, int32_t quality) {
    ITextStyle style;
    std::snprintf(style.face, sizeof style.face, "%s", face ? face : "Verdana");
    style.size = size;
    style.color = colour;
    style.style = ITextStyle::kStyleNormal;
    style.align = align;
    style.orientation = 0;
    style.quality = quality;
    return style;
}
} // namespace

// ---- Records ----

void LiveEditor::RecordOriginalLayout(IGraphics* editor) {
    // Entries are appended without clearing, so ForgetLayout must run before recording again. Both
    // order lists start identical.
    if (!editor) {
        return;
    }
    for (int32_t i = 0; i < editor->GetNControls(); ++i) {
        IControl* control = editor->GetControl(i);
        attachDraw_.push_back(control->GetDrawRECT());
        attachTarget_.push_back(control->GetTargetRECT());
        attachVisible_.push_back(!control->IsHidden());
        attachOrder_.push_back(control);
        currentOrder_.push_back(control);
    }
}

void LiveEditor::ForgetLayout() {
    // Every layout, group, selection and undo record is dropped. The header state is kept.
    attachDraw_.clear();
    attachTarget_.clear();
    attachVisible_.clear();
    attachOrder_.clear();
    currentOrder_.clear();
    deleted_.clear();
    groupMembers_.clear();
    groupStartDraw_.clear();
    groupStartTarget_.clear();
    latestSnapshots_.clear();
    undoStacks_.clear();
    groupMarker_ = kEmptyMarker;
    groupUnion_ = kEmptyMarker;
    groupActive_ = false;
    selected_ = -1;
    previousHit_ = -1;
    pressDraw_ = {};
    pressTarget_ = {};
    selectedDraw_ = {};
    selectedTarget_ = {};
}

int32_t LiveEditor::IndexOfControl(const IControl* control, const std::vector<IControl*>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == control) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The control is first mapped to its attach index, because deleted_ stores attach indices. A
// control that was never recorded is never deleted.
bool LiveEditor::IsDeleted(const IControl* control) const {
    const int32_t index = AttachIndex(control);
    if (index < 0) {
        return false;
    }
    for (int32_t entry : deleted_) {
        if (entry == index) {
            return true;
        }
    }
    return false;
}

// Entries outside the recorded range are skipped rather than indexed.
bool LiveEditor::IsInList(const IControl* control, const std::vector<int32_t>& list) const {
    for (int32_t entry : list) {
        if (entry >= 0 && entry < static_cast<int32_t>(attachOrder_.size()) &&
            attachOrder_[static_cast<std::size_t>(entry)] == control) {
            return true;
        }
    }
    return false;
}

bool LiveEditor::IsSelected(IGraphics* editor, const IControl* control) const {
    // Members are current list indices passed to GetControl, not attach indices.
    for (int32_t member : groupMembers_) {
        if (editor->GetControl(member) == control) {
            return true;
        }
    }
    return false;
}

std::string LiveEditor::TypeName(const IControl* control) {
    if (!control) {
        return "class ";
    }
    const char* mangled = typeid(*control).name();
    int status = 0;
    // __cxa_demangle returns a malloc'd buffer, freed below. If demangling fails, the mangled name
    // is used. A null control gives just "class ".
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = "class ";
    name += (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    return name;
}

int32_t LiveEditor::EditableEnd(IEffectBase* plug, IGraphics* editor) const {
    // The trailing GUI-resize controls are excluded. A list shorter than them gives 0, not a
    // negative end.
    const int32_t count =
        editor->GetNControls() - (plug && plug->GUIResize() ? IEffectGUIResize::kControlCount : 0);
    return count > 0 ? count : 0;
}

IRECT LiveEditor::ModeRect(const IRECT& draw, const IRECT& target, int32_t mode) {
    switch (mode) {
    case 0:
        // Mode 0 yields a rectangle only where draw and target agree. Otherwise the result is
        // empty, which has no grip and contains no point.
        return draw == target ? draw : IRECT{};
    case 1:
        return draw;
    case 2:
        return target;
    default:
        return {};
    }
}

IRECT LiveEditor::ModeRect(const IControl* control, int32_t mode) {
    return ModeRect(control->GetDrawRECT(), control->GetTargetRECT(), mode);
}

const IARGB& LiveEditor::ColourOfMode(int32_t mode) const {
    // Any mode other than 1 or 2 takes bothColour.
    return mode == 1 ? drawColour : mode == 2 ? targetColour : bothColour;
}

IControl* LiveEditor::SingleSelection(IEffectBase* plug, IGraphics* editor) const {
    // This is null for index 0 or below, past the editable end, while a group is active or a
    // marker is pending, and for a deleted control.
    if (selected_ < 1 || selected_ >= EditableEnd(plug, editor) || groupActive_ ||
        !(groupMarker_ == kEmptyMarker)) {
        return nullptr;
    }
    IControl* control = editor->GetControl(selected_);
    return control && !IsDeleted(control) ? control : nullptr;
}

void LiveEditor::ClearSelection() {
    selected_ = -1;
    pressDraw_ = {};
    pressTarget_ = {};
}

// ---- The pass ----

void LiveEditor::Run(IEffectBase* plug, IGraphics* editor) {
    if (!editor) {
        return;
    }
    LiveEditState& state = editor->LiveEdit();
    const double scale = editor->GetGUIScale();
    // This runs first because it sizes headerSections_, which the header code reads.
    ReadViewModes(plug, state, scale);
    // The header file is read once, before any write.
    if (!headerLoaded_) {
        LoadHeaderFile();
        headerLoaded_ = true;
    }
    TakeKey(state);
    // Leaving editing drops the group marker; nothing is drawn or edited.
    if (!state.editing) {
        groupMarker_ = kEmptyMarker;
        return;
    }

    // The whole editor is redrawn on every pass.
    for (int32_t i = 0; i < editor->GetNControls(); ++i) {
        editor->GetControl(i)->SetDirty(false);
    }
    DrawDeletedBanner(editor);

    int32_t n = EditableEnd(plug, editor);
    // A press on a control past the editable end, such as a GUI-resize control, picks nothing.
    if (state.hitIndex >= n) {
        state.hitIndex = -1;
    }
    // The grip is 8 base pixels, so a scale of 1.5 gives 12.
    gripSize_ = static_cast<int32_t>(scale * 8.0);
    const int32_t x = editor->GetMouseX();
    const int32_t y = editor->GetMouseY();
    UpdateHover(editor, state, n, x, y);
    FollowMouse(plug, editor, state, n, x, y);

    // Read again: what the mouse did may have changed it.
    n = EditableEnd(plug, editor);
    if (state.hitIndex >= n) {
        state.hitIndex = -1;
    }
    DrawOverlay(editor, state, n);

    // The context menu opens once per right press: the platform's modal menu takes the release for itself, so
    // the editor's copy of the button is released here, and the press picks nothing any more (otherwise the
    // next press anywhere would take the right-clicked control).
    if (state.mouse.R) {
        state.mouse.R = false;
        lastRight_ = false;
        state.hitIndex = -1;
        previousHit_ = -1;
        ShowContextMenu(plug, editor, x, y, state.rectMode, scale);
    }
    GenerateHeader(plug, editor, scale, viewMode_, false);
}

void LiveEditor::ReadViewModes(IEffectBase* plug, const LiveEditState& state, double scale) {
    IEffectGUIResize* resize = plug ? plug->GUIResize() : nullptr;
    // With GUI resize the grid is scaled: gridSize 10 at scale 1.5 gives 15 pixels. Without it
    // there is one view mode, 0, and the grid stays unscaled.
    gridPixels_ = resize ? static_cast<int32_t>(state.gridSize * scale) : state.gridSize;
    viewMode_ = resize ? resize->CurrentViewMode() : 0;
    viewModeCount_ = resize ? resize->ViewModeCount() : 1;
    // At least one view mode is kept, so headerSections_ is never empty.
    if (viewModeCount_ < 1) {
        viewModeCount_ = 1;
    }
    headerSections_.resize(static_cast<std::size_t>(viewModeCount_));
}

// Keys act whether or not editing is on, and every key is consumed.
void LiveEditor::TakeKey(LiveEditState& state) {
    const int32_t key = state.lastKey;
    // E toggles editing, and B, D and T pick modes 0, 1 and 2. With Shift held only the shown mode
    // changes. Without Shift the edit mode changes and the selection and group marker are cleared.
    if (key == KEY_ALPHA_E) {
        state.editing = !state.editing;
    }
    const int32_t modeOfKey = key == KEY_ALPHA_B ? 0 : key == KEY_ALPHA_D ? 1 : key == KEY_ALPHA_T ? 2 : -1;
    if (modeOfKey >= 0) {
        if (state.mouse.S) {
            shownMode_ = modeOfKey;
        } else {
            state.rectMode = modeOfKey;
            selected_ = -1;
            groupMarker_ = kEmptyMarker;
        }
    }
    // The key is reset to -1 so it acts only once. Once Shift is released, the shown mode returns
    // to the edit mode.
    state.lastKey = -1;
    if (!state.mouse.S) {
        shownMode_ = state.rectMode;
    }
}

// Hover over a grip shows the resizing cursor (outside a group).
void LiveEditor::UpdateHover(IGraphics* editor, const LiveEditState& state, int32_t n, int32_t x, int32_t y) {
    hover_ = false;
    // While a group marker is set, the hover stays off and the cursor is left alone.
    if (!(groupMarker_ == kEmptyMarker)) {
        return;
    }
    for (int32_t i = 1; i < n; ++i) {
        const IControl* control = editor->GetControl(i);
        if (IsDeleted(control)) {
            continue;
        }
        const IRECT rect = ModeRect(control, state.rectMode);
        // Later controls overwrite hover_, so the last one in list order that contains the point
        // decides.
        if (rect.Contains(x, y)) {
            hover_ = Grip(rect).Contains(x, y);
        }
    }
    // During a drag the cursor is left as the drag set it.
    if (!state.dragged) {
        platform::SetCursor(hover_ ? platform::CursorShape::SizeNorthWestSouthEast : platform::CursorShape::Arrow);
    }
}

// Selection, moving and resizing, bands and groups, by the mouse buttons of this pass.
void LiveEditor::FollowMouse(IEffectBase* plug, IGraphics* editor, LiveEditState& state, int32_t n, int32_t x,
                             int32_t y) {
    // A right press selects.
    IControl* hit = state.hitIndex >= 0 ? editor->GetControl(state.hitIndex) : nullptr;
    if (state.mouse.R && hit && !IsDeleted(hit)) {
        selectedDraw_ = hit->GetDrawRECT();
        selectedTarget_ = hit->GetTargetRECT();
        selected_ = state.hitIndex;
        // The press is taken only for a new hit, so its origin stays fixed for the whole drag.
        if (state.hitIndex != previousHit_) {
            TakePress(hit, x, y, state.rectMode);
        }
    }

    // Releasing the left button re-arms undo, so each drag pushes one undo snapshot.
    if (!state.mouse.L) {
        undoArmed_ = true;
    }
    // The point where a button last changed state is kept, so the group test uses the press point
    // and not the current mouse.
    if (state.mouse.L != lastLeft_ || state.mouse.R != lastRight_) {
        buttonChangeX_ = x;
        buttonChangeY_ = y;
        lastLeft_ = state.mouse.L;
        lastRight_ = state.mouse.R;
    }

    // A left press outside the group ends it.
    if (state.mouse.L && !state.mouse.C && !groupUnion_.Contains(buttonChangeX_, buttonChangeY_)) {
        groupMarker_ = kEmptyMarker;
    }
    groupActive_ = !(groupMarker_ == kEmptyMarker);

    // A single control follows the left button.
    if (state.mouse.L && !state.mouse.C && !groupActive_ && hit && !IsDeleted(hit)) {
        MoveOrResizeSelected(plug, editor);
    }

    // Ctrl or an active group sends the mouse to band selection; otherwise the band's left-button
    // flag is cleared.
    if (state.mouse.C || groupActive_) {
        RubberBandSelect(plug, editor, n);
    } else {
        bandLeftButton_ = false;
    }

    state.dragged = false;
    // Recording the hit lets the next pass tell a new press from a continuing drag.
    previousHit_ = state.hitIndex;
}

// Outlines of every editable control, the selected one, the grips, the grid and the labels.
void LiveEditor::DrawOverlay(IGraphics* editor, const LiveEditState& state, int32_t n) {
    Raster_SysBitmap* bitmap = editor->GetBackBuffer();
    for (int32_t i = 1; i < n; ++i) {
        const IControl* control = editor->GetControl(i);
        if (IsDeleted(control)) {
            continue;
        }
        const IRECT& draw = control->GetDrawRECT();
        const IRECT& target = control->GetTargetRECT();
        // Matching rectangles get one outline in bothColour; otherwise each rectangle gets its own
        // colour.
        if (draw == target) {
            DrawDashedOutline(bitmap, draw, bothColour);
        } else {
            DrawDashedOutline(bitmap, target, targetColour);
            DrawDashedOutline(bitmap, draw, drawColour);
        }
    }

    if (selected_ > 0 && selected_ < n) {
        const IControl* control = editor->GetControl(selected_);
        const IRECT& draw = control->GetDrawRECT();
        const IRECT& target = control->GetTargetRECT();
        if (state.rectMode == 0 && draw == target) {
            editor->DrawRectOutline(bothColour, draw);
        } else {
            editor->DrawRectOutline(targetColour, target);
            editor->DrawRectOutline(drawColour, draw);
        }
        // Differing rectangles are joined by a line from centre to centre.
        if (!(draw == target)) {
            Raster_Line(bitmap, Centre(draw.L, draw.R), Centre(draw.T, draw.B), Centre(target.L, target.R),
                        Centre(target.T, target.B), bothColour.ToPixel(), 1.0f, Raster_ModeCopy, true);
        }
    }

    const IARGB& modeColour = ColourOfMode(state.rectMode);
    for (int32_t i = 1; i < n; ++i) {
        const IControl* control = editor->GetControl(i);
        if (IsDeleted(control)) {
            continue;
        }
        const IRECT rect = ModeRect(control, state.rectMode);
        // An empty mode rectangle has no grip in the window.
        if (rect.IsEmpty()) {
            continue;
        }
        // The grip is a triangle in the bottom-right corner. For example, R=100, B=50 and a grip
        // of 8 give (92,50), (100,50) and (100,42).
        Raster_FillTriangle(bitmap, rect.R - gripSize_, rect.B, rect.R, rect.B, rect.R, rect.B - gripSize_,
                            modeColour.ToPixel(), 1.0f, Raster_ModeUseAlpha);
    }

    if (showGrid_) {
        DrawGrid(bitmap, editor->Width(), editor->Height());
    }
    DrawSelectionLabel(editor);
    if (showMouseCoordinates_) {
        DrawMouseCoordinates(editor);
    }
}

void LiveEditor::TakePress(IControl* control, int32_t x, int32_t y, int32_t rectMode) {
    pressX_ = x;
    pressY_ = y;
    pressDraw_ = control->GetDrawRECT();
    pressTarget_ = control->GetTargetRECT();
    // Whether the press lands on a grip decides between resizing and moving for the whole drag.
    pressOnGrip_ = Grip(ModeRect(pressDraw_, pressTarget_, rectMode)).Contains(x, y);
}

void LiveEditor::SnapToGrid(IRECT& draw, IRECT& target, bool resizing) const {
    const int32_t g = gridPixels_;
    // Grids of 0 or 1 pixel do no snapping.
    if (g < 2) {
        return;
    }
    // The reference corner is top-left when moving and bottom-right when resizing. It moves to a
    // multiple of g, truncating towards zero: corner 37 with g 10 shifts by -7, and corner -3
    // shifts by +3. The target rectangle follows by the same offset.
    const int32_t cornerX = resizing ? draw.R : draw.L;
    const int32_t cornerY = resizing ? draw.B : draw.T;
    const int32_t h = (cornerX / g) * g - cornerX;
    const int32_t v = (cornerY / g) * g - cornerY;
    MoveOrResize(draw, target, h, v, resizing);
}

void LiveEditor::MoveOrResizeSelected(IEffectBase* plug, IGraphics* editor) {
    LiveEditState& state = editor->LiveEdit();
    IControl* control = editor->GetControl(state.hitIndex);
    if (!control) {
        return;
    }
    const int32_t x = editor->GetMouseX();
    const int32_t y = editor->GetMouseY();
    selectedDraw_ = control->GetDrawRECT();
    selectedTarget_ = control->GetTargetRECT();
    selected_ = state.hitIndex;
    if (state.hitIndex != previousHit_) {
        TakePress(control, x, y, state.rectMode);
    }
    platform::SetCursor(pressOnGrip_ || hover_ ? platform::CursorShape::SizeNorthWestSouthEast
                                               : platform::CursorShape::Arrow);
    // Nothing changes until the mouse has moved since the last pass or Shift is held.
    if (!state.dragged && !state.mouse.S) {
        return;
    }

    // The offset from the press is applied to the rectangles as they were at the press, not added
    // step by step, so snapping never accumulates.
    const int32_t dx = x - pressX_;
    const int32_t dy = y - pressY_;
    IRECT draw = pressDraw_;
    IRECT target = pressTarget_;
    MoveOrResize(draw, target, dx, dy, pressOnGrip_);
    // Alt skips grid snapping, but neighbour snapping still applies.
    if (!state.mouse.A) {
        SnapToGrid(draw, target, pressOnGrip_);
    }
    SnapToNeighbours(editor, draw, target, EditableEnd(plug, editor), false);

    const int32_t mode = state.rectMode;
    // Control 0 is never changed. The undo state is pushed once, before the first change of a
    // drag. The new layout is then saved, and a repeated entry is dropped.
    if (selected_ > 0) {
        if (undoArmed_) {
            PushUndo(plug, editor);
            undoArmed_ = false;
        }
        // Mode 1 sets only the drawing rectangle, mode 2 only the target, and mode 0 both.
        if (mode == 0 || mode == 1) {
            control->SetDrawRECT(draw);
        }
        if (mode == 0 || mode == 2) {
            control->SetTargetRECT(target);
        }
        SaveCurrentToUndo(plug, editor);
        DropDuplicateUndo(plug);
    }
    // The selection label follows the computed rectangles even when nothing was written.
    if (mode == 0 || mode == 1) {
        selectedDraw_ = draw;
    }
    if (mode == 0 || mode == 2) {
        selectedTarget_ = target;
    }
}

// ---- Drawing ----

void LiveEditor::DrawDashedOutline(Raster_SysBitmap* bitmap, const IRECT& r, const IARGB& colour) {
    const uint32_t pixel = colour.ToPixel();
    Raster_DashedLine(bitmap, r.L, r.T, r.R, r.T, 2, 2, pixel, 1.0f);
    Raster_DashedLine(bitmap, r.L, r.B, r.R, r.B, 2, 2, pixel, 1.0f);
    Raster_DashedLine(bitmap, r.L, r.T, r.L, r.B, 2, 2, pixel, 1.0f);
    Raster_DashedLine(bitmap, r.R, r.T, r.R, r.B, 2, 2, pixel, 1.0f);
}

void LiveEditor::DrawGrid(Raster_SysBitmap* bitmap, int32_t width, int32_t height) {
    const uint32_t pixel = bothColour.ToPixel();
    const int32_t g = gridPixels_;
    // A grid of 1 pixel or less becomes a faint fill over the whole editor.
    if (g <= 1) {
        Raster_FillRect(bitmap, 0, 0, width, height, pixel, 0.11f, Raster_ModeCopy);
        return;
    }
    // Lines start at 0 and repeat every g pixels. For example, a width of 100 with g 15 gives
    // lines at x 0, 15, …, 90.
    for (int32_t x = 0; x < width; x += g) {
        Raster_Line(bitmap, x, 0, x, height, pixel, 0.17f, Raster_ModeCopy, true);
    }
    for (int32_t y = 0; y < height; y += g) {
        Raster_Line(bitmap, 0, y, width, y, pixel, 0.17f, Raster_ModeCopy, true);
    }
}

void LiveEditor::DrawDeletedBanner(IGraphics* editor) {
    if (deleted_.empty()) {
        return;
    }
    Raster_SysBitmap* bitmap = editor->GetBackBuffer();
    const uint32_t background = labelBackground.ToPixel();
    ITextStyle style = OverlayStyle(fontFace, kLabelHeight, bothColour, ITextStyle::kAlignLeft, 0);

    const char* heading = " Delete this controls: ";
    IRECT headingBox{0, 0, 0, kLabelHeight};
    editor->MeasureText(&style, heading, &headingBox);
    Raster_FillRect(bitmap, headingBox.L, headingBox.T, headingBox.R - headingBox.L,
                    headingBox.B - headingBox.T, background, 1.0f, Raster_ModeUseAlpha);
    editor->DrawText(&style, heading, &headingBox, false);

    // Entries flow right of the heading and wrap to a new row that starts under the heading's
    // right edge. An entry that is first in its row never wraps, so an over-wide entry runs past
    // the window.
    const int32_t rowStart = headingBox.R;
    int32_t left = rowStart;
    int32_t top = 0;
    for (int32_t entry : deleted_) {
        // Attach indices outside the recorded range print as "class ".
        const IControl* control = entry >= 0 && entry < static_cast<int32_t>(attachOrder_.size())
                                      ? attachOrder_[static_cast<std::size_t>(entry)]
                                      : nullptr;
        char item[129];
        // snprintf cuts each entry to 128 characters.
        std::snprintf(item, sizeof item, "%i (%s), ", entry, TypeName(control).c_str());
        IRECT box{0, 0, 0, kLabelHeight};
        editor->MeasureText(&style, item, &box);
        const int32_t width = box.R - box.L;
        if (left + width > editor->Width() && left > rowStart) {
            left = rowStart;
            top += kLabelHeight;
        }
        box = {left, top, left + width, top + kLabelHeight};
        Raster_FillRect(bitmap, box.L, box.T, width, kLabelHeight, background, 1.0f, Raster_ModeUseAlpha);
        editor->DrawText(&style, item, &box, false);
        left += width;
    }
}

void LiveEditor::DrawSelectionLabel(IGraphics* editor) {
    const LiveEditState& state = editor->LiveEdit();
    // The stored selection rectangles are used, not the control's current ones. In mode 0 with
    // differing rectangles the result is empty, and no label is drawn.
    const IRECT rect = ModeRect(selectedDraw_, selectedTarget_, state.rectMode);
    const IControl* control = editor->GetControl(selected_);
    if (selected_ <= 0 || !control || rect.R - rect.L <= 0 || rect.B - rect.T <= 0) {
        return;
    }
    char text[101];
    std::snprintf(text, sizeof text,
                  control->IsHidden() ? "N:%i IRECT(%i,%i,%i,%i) (HIDDEN)" : "N:%i IRECT(%i,%i,%i,%i)",
                  selected_, rect.L, rect.T, rect.R, rect.B);
    ITextStyle style = OverlayStyle(fontFace, kLabelHeight, bothColour, ITextStyle::kAlignLeft,
                                    ITextStyle::kQualityClearType);
    IRECT measured{0, 0, 0, kLabelHeight};
    editor->MeasureText(&style, text, &measured);
    const int32_t width = measured.R - measured.L;
    // The label sits above the rectangle unless that would go above the window. For example, T =
    // 10 gives -5, so the label goes below, at B.
    const int32_t top = rect.T - kLabelHeight < 0 ? rect.B : rect.T - kLabelHeight;
    IRECT box{rect.L, top, rect.L + width, top + kLabelHeight};
    Raster_FillRect(editor->GetBackBuffer(), box.L, box.T, width, kLabelHeight, labelBackground.ToPixel(),
                    1.0f, Raster_ModeUseAlpha);
    editor->DrawText(&style, text, &box, false);
}

void LiveEditor::DrawMouseCoordinates(IGraphics* editor) {
    char text[33];
    std::snprintf(text, sizeof text, "x: %i, y: %i", editor->GetMouseX(), editor->GetMouseY());
    ITextStyle style =
        OverlayStyle(fontFace, 20, ColourOfMode(editor->LiveEdit().rectMode), ITextStyle::kAlignCenter, 0);
    // The coordinates are centred in a 150×20 box at the editor's bottom-right, in the colour of
    // the edit mode.
    IRECT box{editor->Width() - 150, editor->Height() - 20, editor->Width(), editor->Height()};
    editor->DrawText(&style, text, &box, false);
}
