// The live layout editor's context menu, the operations behind it and the undo history.
#include "framework/IEffectBase.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IMenu.h"
#include "framework/graphics/LiveEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {
// Values are item positions in the menu that ShowContextMenu builds, separators included (2, 6, 8,
// 11, 14, 18 and 20). Adding or moving an item there means renumbering these values.
enum MenuItem : int32_t {
    kUndo = 0,
    kRedo = 1,
    kResetPosition = 3,
    kResetSize = 4,
    kMerge = 5,
    kShowHide = 7,
    kBringToFront = 9,
    kSendToBack = 10,
    kBringForward = 12,
    kSendBackward = 13,
    kDeselect = 15,
    kGrid = 16,
    kMouseCoordinates = 17,
    kResetView = 19,
    kDelete = 21
};

// Truncates toward zero: 101 at scale 1.5 gives 151.
int32_t Scaled(int32_t value, double scale) {
    return static_cast<int32_t>(value * scale);
}

// A recorded rectangle at the GUI scale, as "Reset View to Default" converts it.
IRECT ScaledEdges(const IRECT& r, double scale) {
    // Adds 0.4999 before scaling and truncating: L = 100 at scale 1.5 gives trunc(150.74985) =
    // 150.
    return {static_cast<int32_t>((r.L + 0.4999) * scale), static_cast<int32_t>((r.T + 0.4999) * scale),
            static_cast<int32_t>((r.R + 0.4999) * scale), static_cast<int32_t>((r.B + 0.4999) * scale)};
}

// Lays the controls out in the order and rectangles the view mode stores.
void ShowViewMode(IEffectGUIResize& resize, int32_t viewMode) {
    // The view mode has to be selected before its stored order and rectangles are applied.
    resize.SelectViewMode(viewMode);
    resize.RestoreControlOrder();
    resize.ApplyViewModeLayout();
}

// The view mode and base size shown before an operation walks through the other view modes.
struct ShownView {
    // Captured before an operation selects other view modes one by one. Return brings back this
    // mode and base size, with its order and layout, so the user's view does not change.
    explicit ShownView(const IEffectGUIResize& resize)
        : viewMode(resize.CurrentViewMode()), width(resize.BaseWidth()), height(resize.BaseHeight()) {}

    void Return(IEffectGUIResize& resize) const {
        resize.SelectViewMode(viewMode);
        resize.SetBaseWidthWithinLimits(width);
        resize.SetBaseHeightWithinLimits(height);
        resize.RestoreControlOrder();
        resize.ApplyViewModeLayout();
    }

    int32_t viewMode;
    double width;
    double height;
};
} // namespace

// ---- History ----

LiveEditSnapshot LiveEditor::Capture(IGraphics* editor) const {
    // order holds the editor's layers in present order, while the rectangle and hidden lists
    // follow the attach order, indexed by attach index. The deleted list is copied as it stands.
    LiveEditSnapshot snapshot;
    for (int32_t i = 0; i < editor->GetNControls(); ++i) {
        snapshot.order.push_back(editor->GetControl(i));
    }
    for (const IControl* control : attachOrder_) {
        snapshot.drawRects.push_back(control->GetDrawRECT());
        snapshot.targetRects.push_back(control->GetTargetRECT());
        snapshot.hidden.push_back(control->IsHidden());
    }
    snapshot.deleted = deleted_;
    return snapshot;
}

// Tells whether a snapshot still fits the present controls: same count everywhere, each listed
// control attached, none listed twice, and each deleted entry within range. Restore refuses any
// snapshot that fails these checks.
bool LiveEditor::Matches(IGraphics* editor, const LiveEditSnapshot& snapshot) const {
    const auto count = static_cast<std::size_t>(editor->GetNControls());
    if (snapshot.order.size() != count || attachOrder_.size() != count ||
        snapshot.drawRects.size() != count || snapshot.targetRects.size() != count ||
        snapshot.hidden.size() != count) {
        return false;
    }
    // The same controls, in any order.
    for (IControl* control : snapshot.order) {
        if (IndexOfControl(control, attachOrder_) < 0) {
            return false;
        }
    }
    // Sorting the pointers puts repeats next to each other, so adjacent_find finds any duplicate.
    std::vector<IControl*> sorted = snapshot.order;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        return false;
    }
    for (int32_t entry : snapshot.deleted) {
        if (entry < 0 || entry >= static_cast<int32_t>(count)) {
            return false;
        }
    }
    return true;
}

bool LiveEditor::Restore(IEffectBase* plug, IGraphics* editor, const LiveEditSnapshot& snapshot) {
    if (!Matches(editor, snapshot)) {
        return false;
    }
    // Only layers 1 to n - 1 are reordered; layer 0 and the layers from n on keep their controls.
    const int32_t n = EditableEnd(plug, editor);
    for (int32_t i = 0; i < editor->GetNControls(); ++i) {
        IControl* control = editor->GetControl(i);
        const int32_t k = AttachIndex(control);
        // The control was taken from layer i before the replacement. Its rectangles and hidden
        // flag come from the snapshot by its attach index, and a control with no attach index
        // keeps its own.
        if (i > 0 && i < n) {
            editor->ReplaceControl(i, snapshot.order[static_cast<std::size_t>(i)]);
            editor->RenumberControls();
        }
        if (k < 0) {
            continue;
        }
        const auto index = static_cast<std::size_t>(k);
        control->SetDrawRECT(snapshot.drawRects[index]);
        control->SetTargetRECT(snapshot.targetRects[index]);
        control->Hide(snapshot.hidden[index]);
    }
    return true;
}

// Records the state before an operation on the undo stack of the current view mode. When the view
// mode count has changed, the stacks are resized and every position goes back to -1.
void LiveEditor::PushUndo(IEffectBase*, IGraphics* editor) {
    if (undoStacks_.size() != static_cast<std::size_t>(viewModeCount_)) {
        undoStacks_.resize(static_cast<std::size_t>(viewModeCount_));
        for (LiveEditUndoStack& stack : undoStacks_) {
            stack.position = -1;
        }
    }
    if (viewMode_ < 0 || viewMode_ >= static_cast<int32_t>(undoStacks_.size())) {
        return;
    }
    LiveEditUndoStack& stack = undoStacks_[static_cast<std::size_t>(viewMode_)];
    // Pushing after undos drops the states above: at position 2 with six snapshots, position
    // becomes 3, the list is cut to four, and the capture is stored at index 3.
    stack.position += 1;
    stack.snapshots.resize(static_cast<std::size_t>(stack.position) + 1);
    stack.snapshots[static_cast<std::size_t>(stack.position)] = Capture(editor);
    // The history is capped: the oldest state goes.
    if (stack.snapshots.size() > kMaxUndoSnapshots) {
        stack.snapshots.erase(stack.snapshots.begin());
        stack.position -= 1;
    }
}

// Called after a recorded operation. It clears the undo/redo flags and keeps the resulting state,
// which Redo restores once it has passed the top of the stack.
void LiveEditor::SaveCurrentToUndo(IEffectBase*, IGraphics* editor) {
    if (viewMode_ >= 0 && viewMode_ < static_cast<int32_t>(undoStacks_.size())) {
        LiveEditUndoStack& stack = undoStacks_[static_cast<std::size_t>(viewMode_)];
        stack.lastWasUndo = false;
        stack.lastWasRedo = false;
    }
    latestSnapshots_.resize(static_cast<std::size_t>(viewModeCount_));
    if (viewMode_ >= 0 && viewMode_ < static_cast<int32_t>(latestSnapshots_.size())) {
        latestSnapshots_[static_cast<std::size_t>(viewMode_)] = Capture(editor);
    }
}

// When the last two snapshots are equal, the last one goes. With five snapshots at position 4, the
// list shrinks to four and the position becomes min(3, 3) = 3.
void LiveEditor::DropDuplicateUndo(IEffectBase*) {
    if (viewMode_ < 0 || viewMode_ >= static_cast<int32_t>(undoStacks_.size())) {
        return;
    }
    LiveEditUndoStack& stack = undoStacks_[static_cast<std::size_t>(viewMode_)];
    const std::size_t size = stack.snapshots.size();
    if (size >= 2 && stack.snapshots[size - 1] == stack.snapshots[size - 2]) {
        stack.snapshots.pop_back();
        stack.position = std::min(stack.position - 1, static_cast<int32_t>(stack.snapshots.size()) - 1);
    }
}

// For each view mode: selects it, sets the hidden flag of each control that IsInList finds in
// deleted_ (layer 0 skipped), and rebuilds that mode's header section in base units. It leaves the
// last view mode selected, so callers return to their own view afterwards.
void LiveEditor::ApplyDeletedToViewModes(IEffectBase* plug, IGraphics* editor, double scale, bool hide) {
    IEffectGUIResize* resize = plug ? plug->GUIResize() : nullptr;
    if (!resize) {
        return;
    }
    for (int32_t j = 0; j < resize->ViewModeCount(); ++j) {
        ShowViewMode(*resize, j);
        for (int32_t i = 1; i < editor->GetNControls(); ++i) {
            IControl* control = editor->GetControl(i);
            if (IsInList(control, deleted_)) {
                control->Hide(hide);
            }
        }
        GenerateHeader(plug, editor, scale, j, false);
    }
}

// Restores the snapshot at the stack position and then steps the position down. With snapshots S0
// to S3 at position 3, three undos restore S3, S2 and S1 and leave the position at 0.
void LiveEditor::Undo(IEffectBase* plug, IGraphics* editor) {
    if (viewMode_ >= 0 && viewMode_ < static_cast<int32_t>(undoStacks_.size())) {
        LiveEditUndoStack& stack = undoStacks_[static_cast<std::size_t>(viewMode_)];
        const auto size = static_cast<int32_t>(stack.snapshots.size());
        stack.lastWasUndo = true;
        // After a redo, the position is one step further up than an undo expects, unless it is at
        // the top of the stack.
        if (stack.lastWasRedo) {
            if (stack.position + 1 < size) {
                stack.position -= 1;
            }
            stack.lastWasRedo = false;
        }
        if (stack.position >= 0 && stack.position < size) {
            const LiveEditSnapshot snapshot = stack.snapshots[static_cast<std::size_t>(stack.position)];
            // The view modes are walked only when the restored snapshot has a different deleted
            // set. A refused snapshot skips this, but the header is still rebuilt and the position
            // still steps down.
            if (Restore(plug, editor, snapshot) && snapshot.deleted != deleted_) {
                IEffectGUIResize* resize = plug ? plug->GUIResize() : nullptr;
                const double scale = editor->GetGUIScale();
                if (resize) {
                    // Every view mode shows the controls the snapshot had not deleted, then hides its own;
                    // the current view mode and base size stay.
                    const ShownView shown(*resize);
                    ApplyDeletedToViewModes(plug, editor, scale, false);
                    deleted_ = snapshot.deleted;
                    ApplyDeletedToViewModes(plug, editor, scale, true);
                    shown.Return(*resize);
                    // The view mode's stored layout may predate the snapshot: the snapshot decides.
                    Restore(plug, editor, snapshot);
                } else {
                    deleted_ = snapshot.deleted;
                    for (int32_t i = 1; i < editor->GetNControls(); ++i) {
                        IControl* control = editor->GetControl(i);
                        if (IsInList(control, deleted_)) {
                            control->Hide(true);
                        }
                    }
                }
            }
            // Rebuilt with base-unit rectangles for the current view mode, even when Restore
            // refused the snapshot.
            GenerateHeader(plug, editor, editor->GetGUIScale(), viewMode_, false);
            stack.position -= 1;
        }
    }
    ClearSelection();
}

// Moves one step up the stack. Above its top it restores the state SaveCurrentToUndo kept. In the
// S0 to S3 example, a redo at position 0 after undos first steps to 1, then to 2, and restores S2.
void LiveEditor::Redo(IEffectBase* plug, IGraphics* editor) {
    if (viewMode_ >= 0 && viewMode_ < static_cast<int32_t>(undoStacks_.size())) {
        LiveEditUndoStack& stack = undoStacks_[static_cast<std::size_t>(viewMode_)];
        const auto size = static_cast<int32_t>(stack.snapshots.size());
        stack.lastWasRedo = true;
        // Undo left the position one below the snapshot it restored, so the position is stepped
        // back up first.
        if (stack.lastWasUndo) {
            stack.position += 1;
            stack.lastWasUndo = false;
        }
        const LiveEditSnapshot* next = nullptr;
        if (stack.position + 1 < size) {
            stack.position += 1;
            next = &stack.snapshots[static_cast<std::size_t>(stack.position)];
        } else if (stack.position >= 0 && viewMode_ < static_cast<int32_t>(latestSnapshots_.size())) {
            next = &latestSnapshots_[static_cast<std::size_t>(viewMode_)];
        }
        // Only a snapshot that was taken of the present controls is restored.
        if (next && Restore(plug, editor, *next)) {
            deleted_ = next->deleted;
            GenerateHeader(plug, editor, editor->GetGUIScale(), viewMode_, false);
        }
    }
    ClearSelection();
}

// ---- Operations ----

void LiveEditor::ResetControl(IEffectBase*, IGraphics* editor, IControl* control, double scale, bool size) {
    // Resets the selected rectangle toward the one recorded at attach time, scaled to the GUI. The
    // editor's rectMode picks which rectangles change: 0 both, 1 draw only, 2 target only. It
    // works from selectedDraw_ and selectedTarget_ and updates them with the control.
    const int32_t k = AttachIndex(control);
    if (k < 0 || k >= static_cast<int32_t>(attachDraw_.size())) {
        return;
    }
    const int32_t mode = editor->LiveEdit().rectMode;
    // With recorded {10, 20, 110, 70}, scale 2 and current {300, 300, 350, 320}: a size reset
    // gives {300, 300, 500, 400}, and a position reset gives {20, 40, 70, 60}.
    auto reset = [&](const IRECT& recorded, const IRECT& copy) -> IRECT {
        if (size) {
            return {copy.L, copy.T, copy.L + Scaled(recorded.R - recorded.L, scale),
                    copy.T + Scaled(recorded.B - recorded.T, scale)};
        }
        const int32_t left = Scaled(recorded.L, scale);
        const int32_t top = Scaled(recorded.T, scale);
        return {left, top, left + copy.R - copy.L, top + copy.B - copy.T};
    };
    const auto index = static_cast<std::size_t>(k);
    if (mode == 0 || mode == 1) {
        selectedDraw_ = reset(attachDraw_[index], selectedDraw_);
        control->SetDrawRECT(selectedDraw_);
    }
    if (mode == 0 || mode == 2) {
        selectedTarget_ = reset(attachTarget_[index], selectedTarget_);
        control->SetTargetRECT(selectedTarget_);
    }
}

// Puts layers 1 to n - 1 back in attach order and gives each control its recorded rectangles and
// visibility. Deleted controls keep their hidden flag.
void LiveEditor::ResetViewToDefault(IEffectBase* plug, IGraphics* editor, double scale) {
    const bool resize = plug && plug->GUIResize();
    const int32_t n = EditableEnd(plug, editor);
    const auto recorded = static_cast<int32_t>(attachOrder_.size());
    // Stops at the shorter of the layer count and the recorded count, so controls beyond the
    // recorded ones are left as they are.
    for (int32_t i = 0; i < editor->GetNControls() && i < recorded; ++i) {
        const auto index = static_cast<std::size_t>(i);
        if (i > 0 && i < n) {
            editor->ReplaceControl(i, attachOrder_[index]);
            editor->RenumberControls();
        }
        IControl* control = editor->GetControl(i);
        // With a resizing layer, recorded rectangles are scaled by ScaledEdges; without one they
        // are used as recorded.
        control->SetDrawRECT(resize ? ScaledEdges(attachDraw_[index], scale) : attachDraw_[index]);
        control->SetTargetRECT(resize ? ScaledEdges(attachTarget_[index], scale) : attachTarget_[index]);
        if (!IsDeleted(control)) {
            control->Hide(!attachVisible_[index]);
        }
    }
    ClearSelection();
}

// Marks the control deleted by attach index after the user confirms, and hides it in every view
// mode. The current mode's header is rebuilt by the caller, ShowContextMenu.
void LiveEditor::DeleteSelected(IEffectBase* plug, IGraphics* editor, IControl* control, double scale) {
    const int32_t k = AttachIndex(control);
    if (k < 0) {
        return;
    }
    char number[16];
    std::snprintf(number, sizeof number, "%i", k);
    const std::string message =
        std::string("If you confirm this dialog, you need to delete control number ") + number + "\n(" +
        TypeName(control) +
        ").\n\nDelete control from plugin constructor immediately, otherwise your GUI "
        "layout will be messed up after next recompile.\n\nIf you want to add new "
        "control, just place it after last attached control in the plugin constructor.";
    // Any answer other than 1 cancels, and nothing changes here.
    if (editor->ShowMessageBox(message.c_str(), "Warning!!!", 1) != 1) {
        return;
    }
    // deleted_ holds attach indices, the number the message shows.
    deleted_.push_back(k);
    IEffectGUIResize* resize = plug ? plug->GUIResize() : nullptr;
    if (resize) {
        // Hidden in every other view mode too; the current view mode and base size stay.
        const ShownView shown(*resize);
        for (int32_t j = 0; j < resize->ViewModeCount(); ++j) {
            if (j == shown.viewMode) {
                continue;
            }
            ShowViewMode(*resize, j);
            // In the other view modes the control is hidden only if it sits at layer 1 or above.
            if (control->ListIndex() >= 1) {
                control->Hide(true);
            }
            GenerateHeader(plug, editor, scale, j, false);
        }
        shown.Return(*resize);
    }
    control->Hide(true);
    ClearSelection();
}

// Builds and shows the context menu, then runs the chosen item. Undo, redo, deselect, grid and
// mouse coordinates run without recording. Every other item pushes the state before it, then
// rebuilds the header and keeps the resulting state for redo.
void LiveEditor::ShowContextMenu(IEffectBase* plug, IGraphics* editor, int32_t x, int32_t y,
                                 int32_t& rectMode, double scale) {
    const int32_t n = EditableEnd(plug, editor);
    IControl* single = SingleSelection(plug, editor);
    // Items that need exactly one selected control are greyed without one.
    const int32_t noSingle = single ? 0 : IMenuItem::kGreyed;
    // Merge is offered only when the draw and target rectangles differ.
    const bool merge = single && !(single->GetDrawRECT() == single->GetTargetRECT());

    IMenu menu;
    menu.prefixStyle = IMenu::kNoPrefix;
    menu.AddItem("Undo");
    menu.AddItem("Redo");
    menu.AddItem("", IMenuItem::kSeparator);
    menu.AddItem("Reset Control Position", noSingle);
    menu.AddItem("Reset Control Size", noSingle);
    menu.AddItem(merge ? "Merge Draw and Target Rect" : "Merge Draw and Target IRECT",
                 merge ? 0 : IMenuItem::kGreyed);
    menu.AddItem("", IMenuItem::kSeparator);
    menu.AddItem(single && !single->IsHidden() ? "Hide Control" : "Show Control", noSingle);
    menu.AddItem("", IMenuItem::kSeparator);
    menu.AddItem("Bring to Front", noSingle);
    menu.AddItem("Send to Back", noSingle);
    menu.AddItem("", IMenuItem::kSeparator);
    menu.AddItem("Bring Forward", noSingle);
    menu.AddItem("Send Backward", noSingle);
    menu.AddItem("", IMenuItem::kSeparator);
    menu.AddItem("Deselect", groupActive_ ? 0 : IMenuItem::kGreyed);
    menu.AddItem(showGrid_ ? "Hide Grid" : "Show Grid");
    menu.AddItem(showMouseCoordinates_ ? "Hide Mouse Coordinates" : "Show Mouse Coordinates");
    menu.AddItem("", IMenuItem::kSeparator);
    menu.AddItem("Reset View to Default");
    menu.AddItem("", IMenuItem::kSeparator);
    menu.AddItem("Delete Control !!!", noSingle);

    IRECT at{x, y, x, y};
    const IMenu* chosen = editor->ShowPopupMenu(menu, &at);
    // Anything other than a valid pick on this menu is ignored.
    if (!chosen || chosen != &menu || chosen->chosenItem < 0 || chosen->chosenItem >= menu.NItems()) {
        return;
    }
    const int32_t item = chosen->chosenItem;
    const IMenuItem* entry = menu.GetItem(item);
    // Flags are checked again after the pick, so separators and greyed items do nothing.
    if (entry->flags & (IMenuItem::kSeparator | IMenuItem::kGreyed | IMenuItem::kDisabled)) {
        return;
    }

    switch (item) {
    case kUndo:
        Undo(plug, editor);
        // Any change from undo or redo leaves the group marker empty.
        groupMarker_ = kEmptyMarker;
        return;
    case kRedo:
        Redo(plug, editor);
        groupMarker_ = kEmptyMarker;
        return;
    case kDeselect:
        groupMarker_ = kEmptyMarker;
        return;
    case kGrid:
        showGrid_ = !showGrid_;
        return;
    case kMouseCoordinates:
        showMouseCoordinates_ = !showMouseCoordinates_;
        return;
    default:
        break;
    }

    // The remaining items are recorded. Those that act on the single selection check it again: the menu was
    // modal and the layout may have changed behind it.
    IControl* control = nullptr;
    // Every recorded item except Reset View needs the selection that was shown when the menu
    // opened.
    if (item != kResetView) {
        control = SingleSelection(plug, editor);
        if (!control || control != single) {
            return;
        }
    }
    // Pushed before the change so that undo can return to this state; the header and
    // SaveCurrentToUndo record the result below.
    PushUndo(plug, editor);
    switch (item) {
    case kResetPosition:
        ResetControl(plug, editor, control, scale, false);
        break;
    case kResetSize:
        ResetControl(plug, editor, control, scale, true);
        break;
    case kMerge:
        // rectMode 1 copies the target rectangle to the draw rectangle, and 2 copies the draw
        // rectangle to the target. With rectMode 0 nothing changes, but the step is still
        // recorded.
        if (rectMode == 1) {
            control->SetDrawRECT(selectedTarget_);
            selectedDraw_ = selectedTarget_;
        } else if (rectMode == 2) {
            control->SetTargetRECT(selectedDraw_);
            selectedTarget_ = selectedDraw_;
        }
        break;
    case kShowHide:
        control->Hide(!control->IsHidden());
        break;
    case kBringToFront:
        // Layer 0 and the layers from n on stay in place: front is layer n - 1, back is layer 1.
        editor->MoveControlLayer(selected_, n - 1);
        selected_ = n - 1;
        break;
    case kSendToBack:
        editor->MoveControlLayer(selected_, 1);
        selected_ = 1;
        break;
    case kBringForward:
        // With n = 10 and selected_ 9, Bring Forward does nothing; Send Backward stops at layer 1.
        if (selected_ + 1 < n) {
            editor->SwapControlLayers(selected_, selected_ + 1);
            selected_ += 1;
        }
        break;
    case kSendBackward:
        if (selected_ - 1 > 0) {
            editor->SwapControlLayers(selected_, selected_ - 1);
            selected_ -= 1;
        }
        break;
    case kResetView:
        ResetViewToDefault(plug, editor, scale);
        break;
    case kDelete:
        DeleteSelected(plug, editor, control, scale);
        break;
    default:
        break;
    }
    // After Reset View, the rectangles go into the header unconverted; every other item converts
    // them to base units.
    GenerateHeader(plug, editor, scale, viewMode_, item == kResetView);
    SaveCurrentToUndo(plug, editor);
}
