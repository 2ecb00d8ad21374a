#pragma once

#include "framework/PointerList.h"
#include "framework/graphics/GuiScaleSettingsFile.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IDoubleRECT.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/ViewModeLayout.h"

#include <atomic>
#include <cstdint>
#include <vector>

class IEffectBase;
class IGraphics;
class IParameter;
class StateChunk;

// Makes an editor resizable. Every control's rectangle is kept twice: in base units (the layout at scale 1)
// and in pixels (base x GUI scale). The editor's size is a base size times the GUI scale; the plug-in
// re-places its controls in base units for each new base size (OnGUIResizeLayout) and this layer turns base
// units into pixels. The object is itself the resize handle in the editor's bottom-right corner, attached
// last after the two edge strips. It keeps the view mode and the base size in three hidden state parameters
// that travel with the plug-in's saved state, and the GUI scale per user in a settings file.
//
// Everything runs on the editor's thread, except HideControl and ShowControl, which the plug-in's parameter
// reactions may call on the audio thread: they only touch atomic flags.
class IEffectGUIResize : public IControl {
public:
    static constexpr int32_t kStateParameterCount = 3; // view mode, base width, base height
    // The editor's last controls: the two edge strips and the handle.
    static constexpr int32_t kControlCount = 3;
    static constexpr double kNoLimit = 999999999999.0;

    enum class Edge { Left, Top, Right, Bottom };

    // Made by the plug-in after its editor and before its controls. Reads the GUI scale from the settings
    // file under the editor's Documents folder (creating it with 1.0 when it holds none).
    IEffectGUIResize(IEffectBase* plug, IGraphics* editor);
    ~IEffectGUIResize() override;

    // Configuration by the plug-in, before the editor is attached.
    // Adds a view mode (layout variant) with its default base size and size limits.
    void AddViewMode(int32_t id, int32_t defaultWidth, int32_t defaultHeight, double minWidth,
                     double minHeight, double maxWidth, double maxHeight);
    // Sets a view mode's size limits; the base size of the current view mode is held within them.
    void SetViewModeLimits(int32_t position, double minWidth, double minHeight, double maxWidth,
                           double maxHeight);
    // Sets the limits of the GUI scale; the current scale is held within them (and stays positive).
    void SetScaleLimits(double minScale, double maxScale);
    void SetProportionalScaling(bool on) { proportionalScaling_ = on; }
    // Instances of the module share one bitmap scale; a change in one asks the others to reopen.
    void SetSharedScaleMode(bool on) { sharedScaleMode_ = on; }
    void SetDeferredRescale(bool on) { deferredRescale_ = on; }
    // Edge strips along the right and bottom edges: selector 0 only the right one, 1 only the bottom one,
    // anything else both. thickness is in base units, minThickness in pixels.
    void SetEdgeResizing(bool on, int32_t selector, int32_t thickness, int32_t minThickness);

    // Creates and attaches the two edge strips, records the layouts and answers this object, which the
    // caller attaches last.
    IControl* AttachResizeControls();

    // The editor window opened: applies the stored view mode and base size (first opening only) and the
    // stored GUI scale, relays out and resizes the editor when its size changed.
    void OnEditorOpen();
    // Applies the current view mode, base size and scale: stores a changed scale, updates the state
    // parameters, relays out, lets the plug-in re-place its controls and resizes the editor.
    void ApplyNewSize();

    void SelectViewMode(int32_t id);
    void HideControl(int32_t index);
    void ShowControl(int32_t index);

    // Placement of the control at a list index, in base units; pixel rectangles follow at the current scale.
    void MoveControlTo(int32_t index, double x, double y);
    void SetControlLeft(int32_t index, double value);
    void SetControlTop(int32_t index, double value);
    void SetControlRight(int32_t index, double value);
    void SetControlBottom(int32_t index, double value);
    // Moves the control horizontally within the anchor control's base rectangle: fraction 0 aligns the left
    // edges, 0.5 centres, 1 aligns the right edges.
    void PlaceHorizontallyInControl(int32_t index, int32_t anchorIndex, double fraction);
    void PlaceHorizontallyInRECT(int32_t index, const IDoubleRECT* area, double fraction);

    void ApplyViewModeLayout();
    void RestoreControlOrder();
    // One control's row of a view mode's layout, as a generated layout header replays it: control `index`
    // (attach order) is layered at list position `position` and gets the rectangles (base units) and the
    // hidden flag. An out-of-range view-mode position, index or position changes nothing.
    void LiveEditSetLayout(int32_t viewMode, int32_t index, int32_t position, const IRECT& draw,
                           const IRECT& target, bool hidden);
    void NotifyScaleChanged(IGraphics* editor);
    void PlaceResizeControls();
    void SizeBackgroundControl();

    // The stored GUI scale, or a negative value when none is stored.
    double ReadGUIScale();
    void WriteGUIScale(double scale);

    // Base size changes from the handle and the edge strips, held within the current view mode's limits.
    void SetBaseWidthWithinLimits(double width);
    void SetBaseHeightWithinLimits(double height);

    // The handle.
    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseUp(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseDrag(int32_t x, int32_t y, int32_t dx, int32_t dy, IMouseState* mouse) override;
    void OnMouseOver(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseLeave() override;
    bool Draw(IGraphics* graphics) override;
    bool IsDirty() override;
    // Drawn by the editor instead of any control while a live resize is under way.
    virtual void DrawLiveResizeBackground(IGraphics* graphics, IRECT* rect);
    virtual void DrawReopenNotice(IGraphics* graphics);
    virtual void DrawResizeHandle(IGraphics* graphics);
    virtual void OnHandleRightClick() {}

    // The three hidden state parameters that follow the plug-in's parameters in its saved state.
    int32_t StateParameterCount() const { return stateParameters_.Count(); }
    IParameter* StateParameterAt(int32_t index) const { return stateParameters_.Get(index); }
    // Appends the state parameters' values (doubles) to the parameter block; false when one cannot be.
    bool AppendStateValues(StateChunk* chunk) const;
    // Reads them back from position on, each held within its range; a value that is not finite leaves its
    // parameter unchanged, and a block that ends early ends the reading there. Answers the next position or
    // -1. The values take effect at the editor's first opening.
    int32_t ReadStateValues(const StateChunk* chunk, int32_t position);

    double BaseWidth() const { return baseWidth_; }
    double BaseHeight() const { return baseHeight_; }
    double GUIScale() const { return guiScale_; }
    double MinScale() const { return minScale_; }
    double MaxScale() const { return maxScale_; }
    int32_t WindowWidth() const { return windowWidth_; }
    int32_t WindowHeight() const { return windowHeight_; }
    int32_t CurrentViewMode() const { return currentViewMode_; }
    int32_t ViewModeCount() const { return static_cast<int32_t>(viewModeIds_.size()); }
    double MinWidth(int32_t position) const { return minWidths_.at(position); }
    double MinHeight(int32_t position) const { return minHeights_.at(position); }
    double MaxWidth(int32_t position) const { return maxWidths_.at(position); }
    double MaxHeight(int32_t position) const { return maxHeights_.at(position); }
    const ViewModeLayout& Layout(int32_t position) const { return layouts_.at(position); }
    bool IsLiveResizing() const { return liveResizing_; }
    bool IsNoticeShowing() const { return noticeShowing_; }
    const char* SettingsPath() const { return settings_.Path(); }

    // Process-wide state shared by every instance of the module (editor thread only).
    static double SharedScale();
    static bool SharedScaleChanged();

private:
    // The control at a list index and its position in the current layout; false when either is missing.
    bool FindPlaced(int32_t index, IControl*& control, int32_t& position);
    // Sets the control's hidden flag in the current layout (when it is there) and hides or shows it.
    void SetControlHidden(int32_t index, bool hidden);
    // Moves one edge of the control's rectangles (a resize).
    void SetControlEdge(int32_t index, Edge edge, double value);
    ViewModeLayout& CurrentLayout() { return layouts_[static_cast<std::size_t>(currentViewMode_)]; }
    // A stored scale counts when it is a positive finite number within the scale limits; otherwise 1.0.
    double UsableScale(double stored) const;
    // Takes the scale held within the limits, unless that is no positive number.
    void HoldScaleWithinLimits(double scale);
    void UpdateWindowSize();
    void SetHandleRects(const IRECT& rect);
    IRECT WholeWindow() const { return {0, 0, windowWidth_, windowHeight_}; }

    // Read by HideControl and ShowControl, which may run on the audio thread.
    std::atomic<int32_t> currentViewMode_{0};
    std::vector<int32_t> viewModeIds_;
    std::vector<int32_t> defaultWidths_;
    std::vector<int32_t> defaultHeights_;
    std::vector<double> minWidths_;
    std::vector<double> minHeights_;
    std::vector<double> maxWidths_;
    std::vector<double> maxHeights_;
    std::vector<ViewModeLayout> layouts_;
    bool proportionalScaling_ = false;
    int32_t referenceViewMode_ = 0;
    IGraphics* editor_;
    double guiScale_ = 1.0;
    double minScale_ = 0.0;
    double maxScale_ = 1000000000.0;
    double baseWidth_;
    double baseHeight_;
    int32_t stripThickness_ = 0;
    int32_t minStripThickness_ = 0;
    bool edgeResizing_ = false;
    int32_t defaultWidth_;
    int32_t defaultHeight_;
    int32_t windowWidth_;
    int32_t windowHeight_;
    int32_t minHandleSize_ = 16;
    int32_t handleSize_ = 16;
    bool liveResizing_ = false;
    bool noticeShowing_ = false;
    bool sharedScaleMode_ = false;
    bool deferredRescale_ = true;
    bool bitmapsPending_ = false;
    bool storedSizeApplied_ = false;
    IRECT initialHandleRect_;
    GuiScaleSettingsFile settings_;
    int32_t edgeSelector_ = 2; // both strips
    PointerList<IParameter> stateParameters_;
};
