#pragma once

#include "framework/graphics/IARGB.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/LiveEditHistory.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IControl;
class IEffectBase;
class IGraphics;
struct LiveEditState;
class Raster_SysBitmap;

// A developer's tool over the plug-in's own editor window: while the editor's live-edit switch is on and
// editing is toggled on with E, the mouse selects, moves and resizes the controls' drawing and target
// rectangles (grid, magnet, rubber-band groups), a context menu changes layers, visibility and marks controls
// for deletion, with undo and redo, and every change is written as the generated layout header
// "LiveEditLayout.h" in the current directory, which the editor reads back on its first pass.
//
// One per plug-in object. It borrows the editor's controls; everything runs on the editor thread inside
// IGraphics::Draw.
class LiveEditor {
public:
    // Marks the group union and the group marker as holding no group (a union starts from it).
    static constexpr IRECT kEmptyMarker{999999999, 999999999, 0, 0};
    static constexpr const char* kHeaderFileName = "LiveEditLayout.h";
    // The first line of every generated header; a file that starts otherwise is never replaced.
    static constexpr const char* kHeaderFirstLine = "// Do not edit. All of this is generated automatically ";
    // Reading back stops after this many bytes.
    static constexpr std::size_t kMaxHeaderFileBytes = 4 * 1024 * 1024;
    // Snapshots kept per view mode; the oldest goes first.
    static constexpr std::size_t kMaxUndoSnapshots = 256;
    // Every formatted piece of the header is cut to this many characters (its line break kept).
    static constexpr int32_t kMaxPieceLength = 128;

    LiveEditor() = default;
    LiveEditor(const LiveEditor&) = delete;
    LiveEditor& operator=(const LiveEditor&) = delete;

    // Appends every control's rectangles, shown state and pointer, in list order (nothing cleared first).
    void RecordOriginalLayout(IGraphics* editor);
    // The editor is being deleted: everything that refers to its controls is dropped.
    void ForgetLayout();

    // One pass: keys, then (editing on) hover, selection, moves and resizes, groups, outlines, grips, grid,
    // label, context menu and the header file.
    void Run(IEffectBase* plug, IGraphics* editor);

    // Steps of Run.
    void MoveOrResizeSelected(IEffectBase* plug, IGraphics* editor);
    void DrawGrid(Raster_SysBitmap* bitmap, int32_t width, int32_t height);
    void DrawDeletedBanner(IGraphics* editor);
    void RubberBandSelect(IEffectBase* plug, IGraphics* editor, int32_t n);
    // The magnet: while Shift is held, aligns the moving rectangles with the other controls' edges and
    // centres within the magnet distance and draws a guide for each axis that aligned. In group mode draw and
    // target are one rectangle (the group marker), moved once.
    void SnapToNeighbours(IGraphics* editor, IRECT& draw, IRECT& target, int32_t n, bool group);

    // The layout header.
    void GenerateHeader(IEffectBase* plug, IGraphics* editor, double scale, int32_t viewMode,
                        bool rectsAsTheyStand);
    // Replaces the file through a temporary file and a rename; false when nothing was written. An existing
    // file that cannot be read or does not start with the generated first line is left alone.
    bool WriteHeaderFile(const std::string& text);
    // Takes each view mode's section from an existing generated file.
    void LoadHeaderFile();

    // Context menu, undo and redo.
    void ShowContextMenu(IEffectBase* plug, IGraphics* editor, int32_t x, int32_t y, int32_t& rectMode,
                         double scale);
    void PushUndo(IEffectBase* plug, IGraphics* editor);
    void SaveCurrentToUndo(IEffectBase* plug, IGraphics* editor);
    void DropDuplicateUndo(IEffectBase* plug);
    void Undo(IEffectBase* plug, IGraphics* editor);
    void Redo(IEffectBase* plug, IGraphics* editor);

    // First position of the control in the list, -1 when absent.
    static int32_t IndexOfControl(const IControl* control, const std::vector<IControl*>& list);
    bool IsDeleted(const IControl* control) const;
    // Whether the control is the attach-order control of some entry of the list.
    bool IsInList(const IControl* control, const std::vector<int32_t>& list) const;
    // Whether the control stands at one of the group members' list positions.
    bool IsSelected(IGraphics* editor, const IControl* control) const;
    // "class " and the control's class name.
    static std::string TypeName(const IControl* control);
    // The control's rectangle in a rectangle mode (mode 0: the drawing rectangle when both are equal, else
    // the empty rectangle; any other mode: the empty rectangle).
    static IRECT ModeRect(const IRECT& draw, const IRECT& target, int32_t mode);
    static IRECT ModeRect(const IControl* control, int32_t mode);

    // Read access for tests and tools.
    int32_t Selected() const { return selected_; }
    const IRECT& GroupMarker() const { return groupMarker_; }
    const std::vector<int32_t>& GroupMembers() const { return groupMembers_; }
    const std::vector<int32_t>& Deleted() const { return deleted_; }
    const std::vector<std::string>& HeaderSections() const { return headerSections_; }
    const std::vector<IControl*>& AttachOrder() const { return attachOrder_; }
    const std::vector<IRECT>& AttachDrawRects() const { return attachDraw_; }
    const std::vector<IRECT>& AttachTargetRects() const { return attachTarget_; }
    const std::vector<bool>& AttachVisible() const { return attachVisible_; }
    bool ShowsGrid() const { return showGrid_; }
    bool ShowsMouseCoordinates() const { return showMouseCoordinates_; }
    int32_t ShownMode() const { return shownMode_; }
    const std::vector<LiveEditUndoStack>& UndoStacks() const { return undoStacks_; }

    // Colours of the overlay.
    IARGB bothColour{255, 255, 255, 255};
    IARGB drawColour{255, 50, 255, 50};
    IARGB targetColour{255, 255, 50, 50};
    IARGB groupColour{255, 255, 255, 255};
    IARGB labelBackground{122, 0, 0, 0};
    const char* fontFace = "Tahoma";

private:
    // Number of editable list positions: every control, less the three GUI-resizing ones.
    int32_t EditableEnd(IEffectBase* plug, IGraphics* editor) const;
    IRECT Grip(const IRECT& rect) const { return {rect.R - gripSize_, rect.B - gripSize_, rect.R, rect.B}; }
    const IARGB& ColourOfMode(int32_t mode) const;
    // Attach index of the control, -1 when it was not recorded.
    int32_t AttachIndex(const IControl* control) const { return IndexOfControl(control, attachOrder_); }
    // A selected, existing, not deleted control of the editable range, and no group; else null.
    IControl* SingleSelection(IEffectBase* plug, IGraphics* editor) const;
    // The steps of a pass (Run), in order.
    void ReadViewModes(IEffectBase* plug, const LiveEditState& state, double scale);
    void TakeKey(LiveEditState& state);
    void UpdateHover(IGraphics* editor, const LiveEditState& state, int32_t n, int32_t x, int32_t y);
    void FollowMouse(IEffectBase* plug, IGraphics* editor, LiveEditState& state, int32_t n, int32_t x, int32_t y);
    void DrawOverlay(IGraphics* editor, const LiveEditState& state, int32_t n);

    void DrawDashedOutline(Raster_SysBitmap* bitmap, const IRECT& rect, const IARGB& colour);
    void DrawSelectionLabel(IGraphics* editor);
    void DrawMouseCoordinates(IGraphics* editor);
    // The press point and rectangles of a newly picked control, and whether the press is on its grip.
    void TakePress(IControl* control, int32_t x, int32_t y, int32_t rectMode);
    // Moves the rectangles so that the drawing rectangle's corner (top-left when moving, bottom-right when
    // resizing) lands on the grid towards zero; grids below 2 pixels do not snap.
    void SnapToGrid(IRECT& draw, IRECT& target, bool resizing) const;

    LiveEditSnapshot Capture(IGraphics* editor) const;
    // Puts the snapshot's order, rectangles and hidden flags back; false (and nothing changed) when it was
    // not taken of the present controls.
    bool Restore(IEffectBase* plug, IGraphics* editor, const LiveEditSnapshot& snapshot);
    bool Matches(IGraphics* editor, const LiveEditSnapshot& snapshot) const;
    // Hides (or shows) the controls in the deleted list in every view mode of the GUI-resizing layer,
    // regenerating each view mode's section; the current view mode and base size are kept.
    void ApplyDeletedToViewModes(IEffectBase* plug, IGraphics* editor, double scale, bool hide);
    void ResetControl(IEffectBase* plug, IGraphics* editor, IControl* control, double scale, bool size);
    void ResetViewToDefault(IEffectBase* plug, IGraphics* editor, double scale);
    void DeleteSelected(IEffectBase* plug, IGraphics* editor, IControl* control, double scale);
    void ClearSelection();

    IRECT selectedDraw_;
    IRECT selectedTarget_;
    IRECT pressDraw_;
    IRECT pressTarget_;
    IRECT groupUnion_ = kEmptyMarker;
    IRECT groupMarker_ = kEmptyMarker;
    int32_t selected_ = -1;
    int32_t previousHit_ = -1;
    int32_t pressX_ = 0;
    int32_t pressY_ = 0;
    int32_t bandAnchorX_ = 0;
    int32_t bandAnchorY_ = 0;
    int32_t gridPixels_ = 1;
    bool pressOnGrip_ = false;
    bool hover_ = false;
    bool showGrid_ = false;
    std::vector<IRECT> attachDraw_;
    std::vector<IRECT> attachTarget_;
    std::vector<bool> attachVisible_;
    std::vector<IControl*> attachOrder_;
    std::vector<IControl*> currentOrder_;
    std::vector<std::string> headerSections_;
    std::vector<int32_t> deleted_;
    std::vector<int32_t> groupMembers_;
    std::vector<IRECT> groupStartDraw_;
    std::vector<IRECT> groupStartTarget_;
    int32_t viewMode_ = 0;
    int32_t viewModeCount_ = 1;
    bool headerLoaded_ = false;
    bool undoArmed_ = true;
    bool showMouseCoordinates_ = false;
    bool groupActive_ = false;
    bool groupLeftButton_ = false;
    bool bandLeftButton_ = false;
    int32_t buttonChangeX_ = 0;
    int32_t buttonChangeY_ = 0;
    bool lastLeft_ = false;
    bool lastRight_ = false;
    int32_t groupPressX_ = -1;
    int32_t groupPressY_ = -1;
    int32_t gripSize_ = 8;
    int32_t shownMode_ = 0;
    std::vector<LiveEditSnapshot> latestSnapshots_;
    std::vector<LiveEditUndoStack> undoStacks_;
    // The text of the latest write of the header file.
    std::string lastWrittenText_;
};
