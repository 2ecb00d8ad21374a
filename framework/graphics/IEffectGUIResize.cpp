/*
 * Resizable-editor support: one control that is the bottom-right resize handle, keeps a layout for
 * each view mode in base units (pixels at scale 1), and turns a drag into a new GUI scale or a new
 * base size. The constructor reads the stored scale and creates non-automatable state parameters
 * for the view mode, width and height. AttachResizeControls runs after the plug-in's controls are
 * attached: it adds the two edge strips and records every rectangle. Later index arithmetic
 * expects the handle last (count - 1), with the right strip at count - 2 and the bottom strip at
 * count - 3. OnEditorOpen and ApplyNewSize apply a layout in a fixed order. In shared-scale mode,
 * every editor of the module compares its own scale with a function-local static one, and an
 * editor whose scale differs draws a reopen notice instead of the handle.
 */
#include "framework/graphics/IEffectGUIResize.h"

#include "framework/GrowableString.h"
#include "framework/IEffectBase.h"
#include "framework/IParameter.h"
#include "framework/StateChunk.h"
#include "framework/graphics/BitmapLists.h"
#include "framework/graphics/EdgeResizers.h"
#include "framework/graphics/FontCache.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/ITextStyle.h"
#include "platform/Raster.h"
#include "platform/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Scales closer than this count as equal in ScalesDiffer, so the fifteen-decimal round trip
// through the settings file does not look like a change.
constexpr double kScaleTolerance = 1e-10;
constexpr double kNoStoredValue = -0.5; // state parameter values not above this mean nothing is stored
// Upper bound of every state parameter; the lower bound and default of -1 mean nothing stored.
constexpr double kStateMaximum = 1000000.0;
constexpr uint32_t kNoticeBackground = 0xFF191919u;
constexpr uint32_t kHandleColour = 0xFFFFFFFFu;
// Notice text size at the default width; DrawReopenNotice scales it with the window width.
constexpr int32_t kNoticeBaseTextSize = 77;

// The layout that the first editor of the process recorded before any resizing: rectangles and flags only,
// so that it never points into an editor that may since have been deleted.
struct RecordedLayout {
    // Set by the first AttachResizeControls of the process and never cleared.
    bool recorded = false;
    std::vector<IDoubleRECT> drawRects;
    std::vector<IDoubleRECT> targetRects;
    // One entry per control: 1 for hidden, 0 for shown.
    std::vector<int32_t> hidden;
};

// State shared by every resizable editor of the module, touched on the editor thread only.
struct SharedResizeState {
    RecordedLayout defaultLayout;
    // The last scale that an editor opened with or dragged to. Each editor compares its own scale
    // with this one to decide on the reopen notice.
    double sharedScale = 1.0;
    // Set by ApplyNewSize in shared-scale mode and cleared when OnEditorOpen resizes; while it is
    // set, IsDirty checks whether the notice is needed.
    bool scaleChanged = false;
    bool bitmapsRescaled = false;
};

// Function-local static, built on first use and shared by every editor of the module.
SharedResizeState& Shared() {
    static SharedResizeState state;
    return state;
}

IDoubleRECT ToDouble(const IRECT& r) {
    return {static_cast<double>(r.L), static_cast<double>(r.T), static_cast<double>(r.R),
            static_cast<double>(r.B)};
}

// Casts toward zero, so 10.7 becomes 10; used for the unscaled rectangle.
IRECT Truncated(const IDoubleRECT& r) {
    return {static_cast<int32_t>(r.L), static_cast<int32_t>(r.T), static_cast<int32_t>(r.R),
            static_cast<int32_t>(r.B)};
}

// Base units to pixels as the layout does it: each edge rounded by (v + 0.4999) x scale, truncated.
IRECT ScaledEdges(const IDoubleRECT& r, double scale) {
    // For example, left edge 10 at scale 1.5 gives (10.4999 x 1.5) = 15.749, truncated to 15;
    // right edge 21 gives 32.249, truncated to 32.
    return {static_cast<int32_t>((r.L + 0.4999) * scale), static_cast<int32_t>((r.T + 0.4999) * scale),
            static_cast<int32_t>((r.R + 0.4999) * scale), static_cast<int32_t>((r.B + 0.4999) * scale)};
}

bool ScalesDiffer(double a, double b) {
    // Written as not-less-than, so a NaN on either side counts as different.
    return !(std::fabs(a - b) < kScaleTolerance);
}

// Returns a reference to the chosen edge so callers can assign through it, for IRECT and
// IDoubleRECT alike; any edge other than Left, Top or Right selects the bottom.
template <typename Rect> auto& EdgeOf(Rect& rect, IEffectGUIResize::Edge edge) {
    switch (edge) {
    case IEffectGUIResize::Edge::Left:
        return rect.L;
    case IEffectGUIResize::Edge::Top:
        return rect.T;
    case IEffectGUIResize::Edge::Right:
        return rect.R;
    default:
        return rect.B;
    }
}

} // namespace

IEffectGUIResize::IEffectGUIResize(IEffectBase* plug, IGraphics* editor)
    : IControl(plug, IRECT{}, -1, IBlend{0, 1.0f}), editor_(editor) {
    const int32_t width = editor->Width();
    const int32_t height = editor->Height();
    // Position 0 is the editor's own size, registered as view mode id 0 with no minimum and
    // kNoLimit as maximum. AddViewMode appends further modes to these parallel vectors.
    viewModeIds_ = {0};
    defaultWidths_ = {width};
    defaultHeights_ = {height};
    minWidths_ = {0.0};
    minHeights_ = {0.0};
    maxWidths_ = {kNoLimit};
    maxHeights_ = {kNoLimit};
    layouts_.resize(1);
    baseWidth_ = width;
    baseHeight_ = height;
    defaultWidth_ = width;
    defaultHeight_ = height;
    windowWidth_ = width;
    windowHeight_ = height;
    // The handle starts as a handleSize_ square in the bottom-right corner.
    initialHandleRect_ = {width - handleSize_, height - handleSize_, width, height};
    SetHandleRects(initialHandleRect_);
    editor->HandleMouseOver(true);

    GrowableString documents;
    editor->GetDocumentsFolder(documents);
    // Without a plug-in, the file is never located, so the read below gives -1 and the write of
    // 1.0 stores nothing.
    if (plug != nullptr) {
        settings_.Locate(documents.Get(), plug->MakerName(), plug->EffectName());
    }
    const double stored = ReadGUIScale();
    // A missing file, section or key reads as -1, and scale 1 is then stored as the start. A
    // stored text that is not a number reads as 0, and UsableScale maps it to 1 like any other
    // unusable scale.
    if (stored < 0.0) {
        WriteGUIScale(1.0);
        guiScale_ = 1.0;
    } else {
        guiScale_ = UsableScale(stored);
    }

    for (int32_t k = 0; k < kStateParameterCount; ++k) {
        auto* parameter = new IParameter();
        // Entry 0 holds the view mode as an integer and the others hold the base width and height.
        // Each defaults to -1, meaning nothing stored.
        if (k == 0) {
            parameter->DefineInt("", -1.0, -1.0, kStateMaximum);
        } else {
            parameter->DefineDouble("", -1.0, -1.0, kStateMaximum, 1.0, "", "", 1.0);
        }
        parameter->SetAutomatable(false);
        stateParameters_.Add(parameter);
    }
}

IEffectGUIResize::~IEffectGUIResize() = default;

// ---- Configuration ----

void IEffectGUIResize::AddViewMode(int32_t id, int32_t defaultWidth, int32_t defaultHeight, double minWidth,
                                   double minHeight, double maxWidth, double maxHeight) {
    // A view mode is one index into all these parallel vectors, so they grow together. Modes added
    // before AttachResizeControls get a copy of its first layout there.
    viewModeIds_.push_back(id);
    defaultWidths_.push_back(defaultWidth);
    defaultHeights_.push_back(defaultHeight);
    minWidths_.push_back(minWidth);
    minHeights_.push_back(minHeight);
    maxWidths_.push_back(maxWidth);
    maxHeights_.push_back(maxHeight);
    layouts_.emplace_back();
}

void IEffectGUIResize::SetViewModeLimits(int32_t position, double minWidth, double minHeight, double maxWidth,
                                         double maxHeight) {
    if (position < 0 || position >= ViewModeCount()) {
        return;
    }
    const auto p = static_cast<std::size_t>(position);
    minWidths_[p] = minWidth;
    minHeights_[p] = minHeight;
    maxWidths_[p] = maxWidth;
    maxHeights_[p] = maxHeight;
    // The current mode's base size is held again at once, so the new limits apply without a drag.
    if (position == currentViewMode_) {
        SetBaseWidthWithinLimits(baseWidth_);
        SetBaseHeightWithinLimits(baseHeight_);
    }
}

void IEffectGUIResize::SetScaleLimits(double minScale, double maxScale) {
    minScale_ = minScale;
    maxScale_ = maxScale;
    // Only the in-memory scale is held; the settings file keeps its value until ApplyNewSize
    // writes.
    HoldScaleWithinLimits(guiScale_);
}

void IEffectGUIResize::HoldScaleWithinLimits(double scale) {
    // The upper bound is raised to at least the lower one so std::clamp gets a valid range; for
    // example, limits 0.5 and 0.25 give 0.5 for every scale. A NaN or non-positive result leaves
    // the previous scale as it was.
    const double held = std::clamp(scale, minScale_, std::max(minScale_, maxScale_));
    // Pixels are base units times the scale and base units are pixels divided by it: it stays positive.
    if (std::isfinite(held) && held > 0.0) {
        guiScale_ = held;
    }
}

void IEffectGUIResize::SetEdgeResizing(bool on, int32_t selector, int32_t thickness, int32_t minThickness) {
    edgeResizing_ = on;
    edgeSelector_ = selector;
    stripThickness_ = thickness;
    minStripThickness_ = minThickness;
}

void IEffectGUIResize::SetBaseWidthWithinLimits(double width) {
    const auto p = static_cast<std::size_t>(currentViewMode_);
    // For example, limits 200 to 800 turn 950 into 800 and 150 into 200; if the minimum exceeds
    // the maximum, the minimum wins.
    baseWidth_ = std::max(minWidths_[p], std::min(width, maxWidths_[p]));
}

void IEffectGUIResize::SetBaseHeightWithinLimits(double height) {
    const auto p = static_cast<std::size_t>(currentViewMode_);
    baseHeight_ = std::max(minHeights_[p], std::min(height, maxHeights_[p]));
}

double IEffectGUIResize::UsableScale(double stored) const {
    // Unlike HoldScaleWithinLimits, this does not clamp: a stored 3.0 with a maximum of 2.0 gives
    // 1, not 2, and so does the -1 of a missing setting.
    if (std::isfinite(stored) && stored > 0.0 && stored >= minScale_ && stored <= maxScale_) {
        return stored;
    }
    return 1.0;
}

// ---- Attaching ----

IControl* IEffectGUIResize::AttachResizeControls() {
    IEffectBase* plug = GetPlug();
    // The vertical strip is attached first, so at this point count - 2 is the bottom strip and
    // count - 1 the right strip.
    editor_->AttachControl(new VerticalResizing(plug, editor_, stripThickness_));
    editor_->AttachControl(new HorisontalResizing(plug, editor_, stripThickness_));
    const int32_t count = editor_->GetNControls();
    const int32_t bottomStrip = count - 2;
    const int32_t rightStrip = count - 1;
    // An edgeSelector_ of 0 keeps only the right strip, 1 keeps only the bottom strip, and any
    // other value keeps both.
    if (!edgeResizing_) {
        HideControl(bottomStrip);
        HideControl(rightStrip);
    } else if (edgeSelector_ == 0) {
        HideControl(bottomStrip);
    } else if (edgeSelector_ == 1) {
        HideControl(rightStrip);
    }

    // Every attached control goes into the first layout with its pixel rectangles taken as base
    // units. This control is appended after them by hand, with its initial square.
    ViewModeLayout first;
    for (int32_t i = 0; i < count; ++i) {
        IControl* control = editor_->GetControl(i);
        first.controls.push_back(control);
        first.drawRects.push_back(ToDouble(control->GetDrawRECT()));
        first.targetRects.push_back(ToDouble(control->GetTargetRECT()));
        first.hidden.push_back(control->IsHidden() ? 1 : 0);
    }
    first.controls.push_back(this);
    first.drawRects.push_back(ToDouble(initialHandleRect_));
    first.targetRects.push_back(ToDouble(initialHandleRect_));
    first.hidden.push_back(0);
    // The stacking order starts as the attach order.
    first.layerOrder = first.controls;

    // Every editor of the process starts from the first editor's layout at scale 1, when it has the same
    // controls; an editor with a different number of controls keeps its own.
    RecordedLayout& recorded = Shared().defaultLayout;
    if (!recorded.recorded) {
        recorded.recorded = true;
        recorded.drawRects = first.drawRects;
        recorded.targetRects = first.targetRects;
        recorded.hidden.assign(first.hidden.begin(), first.hidden.end());
    } else if (recorded.drawRects.size() == first.controls.size()) {
        first.drawRects = recorded.drawRects;
        first.targetRects = recorded.targetRects;
        first.hidden.assign(recorded.hidden.begin(), recorded.hidden.end());
    }
    // Every view mode starts from this same layout; later edits for one mode stay in that mode's
    // copy.
    layouts_.assign(viewModeIds_.size(), first);

    // The flag is process-wide, so only the first attach of the process rescales bitmaps here.
    // bitmapsPending_ then makes the next OnEditorOpen skip its own rescale once.
    if (!Shared().bitmapsRescaled) {
        RescaleBitmaps(editor_, guiScale_);
        Shared().bitmapsRescaled = true;
    }
    bitmapsPending_ = true;
    NotifyScaleChanged(editor_);
    editor_->MarkAllControlsDirty();
    return this;
}

// ---- View modes and visibility ----

void IEffectGUIResize::SelectViewMode(int32_t id) {
    const auto found = std::find(viewModeIds_.begin(), viewModeIds_.end(), id);
    // An unknown id falls back to position 0; the base size resets to that mode's default size.
    currentViewMode_ = found == viewModeIds_.end() ? 0 : static_cast<int32_t>(found - viewModeIds_.begin());
    const auto p = static_cast<std::size_t>(currentViewMode_);
    baseWidth_ = defaultWidths_[p];
    baseHeight_ = defaultHeights_[p];
}

void IEffectGUIResize::HideControl(int32_t index) {
    SetControlHidden(index, true);
}

void IEffectGUIResize::ShowControl(int32_t index) {
    SetControlHidden(index, false);
}

void IEffectGUIResize::SetControlHidden(int32_t index, bool hidden) {
    IControl* control = editor_->GetControl(index);
    if (control == nullptr) {
        return;
    }
    ViewModeLayout& layout = CurrentLayout();
    // The flag is kept in the current mode's layout so ApplyViewModeLayout restores it. A control
    // missing from the layout is still hidden or shown on the spot.
    const int32_t position = layout.Find(control);
    if (position >= 0) {
        layout.hidden[static_cast<std::size_t>(position)].Set(hidden ? 1 : 0);
    }
    control->Hide(hidden);
}

// ---- Placement ----

bool IEffectGUIResize::FindPlaced(int32_t index, IControl*& control, int32_t& position) {
    control = editor_->GetControl(index);
    // True only for a control that exists and is in the current layout; position is its row there,
    // or -1 otherwise.
    position = control != nullptr ? CurrentLayout().Find(control) : -1;
    return position >= 0;
}

void IEffectGUIResize::MoveControlTo(int32_t index, double x, double y) {
    IControl* control;
    int32_t position;
    if (!FindPlaced(index, control, position)) {
        return;
    }
    // x and y are base units. The pixel rectangles move to x and y times the scale and keep their
    // pixel size, while the base rectangles move to x and y and keep their base size. For example,
    // at scale 2 a 40-pixel-wide control moved to x = 15 spans pixels 30 to 70.
    const double s = guiScale_;
    ViewModeLayout& layout = CurrentLayout();
    IDoubleRECT& draw = layout.drawRects[static_cast<std::size_t>(position)];
    IDoubleRECT& target = layout.targetRects[static_cast<std::size_t>(position)];

    const IRECT oldDraw = control->GetDrawRECT();
    const IRECT oldTarget = control->GetTargetRECT();
    control->SetDrawRECT({static_cast<int32_t>(s * x), static_cast<int32_t>(s * y),
                          static_cast<int32_t>(s * x + (oldDraw.R - oldDraw.L)),
                          static_cast<int32_t>(s * y + (oldDraw.B - oldDraw.T))});
    control->SetTargetRECT({static_cast<int32_t>(s * x), static_cast<int32_t>(s * y),
                            static_cast<int32_t>(s * x + (oldTarget.R - oldTarget.L)),
                            static_cast<int32_t>(s * y + (oldTarget.B - oldTarget.T))});
    draw = {x, y, x + (draw.R - draw.L), y + (draw.B - draw.T)};
    target = {x, y, x + (target.R - target.L), y + (target.B - target.T)};
    // The unscaled rectangle follows the base draw rectangle, truncated to whole units.
    control->SetUnscaledRECT(Truncated(draw));
}

void IEffectGUIResize::SetControlLeft(int32_t index, double value) {
    SetControlEdge(index, Edge::Left, value);
}

void IEffectGUIResize::SetControlTop(int32_t index, double value) {
    SetControlEdge(index, Edge::Top, value);
}

void IEffectGUIResize::SetControlRight(int32_t index, double value) {
    SetControlEdge(index, Edge::Right, value);
}

void IEffectGUIResize::SetControlBottom(int32_t index, double value) {
    SetControlEdge(index, Edge::Bottom, value);
}

void IEffectGUIResize::SetControlEdge(int32_t index, Edge edge, double value) {
    IControl* control;
    int32_t position;
    if (!FindPlaced(index, control, position)) {
        return;
    }
    // The value is in base units; for example, 100.6 at scale 1.5 gives pixel 150 (150.9
    // truncated). The same edge changes in both pixel rectangles and both base rectangles.
    const auto pixel = static_cast<int32_t>(guiScale_ * value);
    IRECT draw = control->GetDrawRECT();
    IRECT target = control->GetTargetRECT();
    EdgeOf(draw, edge) = pixel;
    EdgeOf(target, edge) = pixel;
    control->SetDrawRECT(draw);
    control->SetTargetRECT(target);
    ViewModeLayout& layout = CurrentLayout();
    EdgeOf(layout.drawRects[static_cast<std::size_t>(position)], edge) = value;
    EdgeOf(layout.targetRects[static_cast<std::size_t>(position)], edge) = value;
    control->SetUnscaledRECT(Truncated(layout.drawRects[static_cast<std::size_t>(position)]));
}

void IEffectGUIResize::PlaceHorizontallyInControl(int32_t index, int32_t anchorIndex, double fraction) {
    IControl* anchor = editor_->GetControl(anchorIndex);
    if (anchor == nullptr) {
        return;
    }
    // The anchor's unscaled rectangle is already in whole base units, so it serves as the
    // base-unit area directly.
    const IRECT& area = anchor->GetUnscaledRECT();
    const IDoubleRECT baseArea{static_cast<double>(area.L), static_cast<double>(area.T),
                               static_cast<double>(area.R), static_cast<double>(area.B)};
    PlaceHorizontallyInRECT(index, &baseArea, fraction);
}

void IEffectGUIResize::PlaceHorizontallyInRECT(int32_t index, const IDoubleRECT* area, double fraction) {
    IControl* control;
    int32_t position;
    if (area == nullptr || !FindPlaced(index, control, position)) {
        return;
    }
    const double s = guiScale_;
    const IRECT oldDraw = control->GetDrawRECT();
    const IRECT oldTarget = control->GetTargetRECT();
    // x is the base left edge that puts the control's base width (its pixel width over the scale)
    // at the given fraction of the free space: 0 left-aligns, 0.5 centres and 1 right-aligns. For
    // example, in area 0 to 200, a 60-pixel control at scale 1.5 is 40 units wide, so fraction 0.5
    // gives x = 80.
    const double x = area->L + fraction * ((area->R - area->L) - (oldDraw.R - oldDraw.L) / s);

    IRECT draw = oldDraw;
    draw.L = static_cast<int32_t>(s * x);
    draw.R = static_cast<int32_t>(s * x + (oldDraw.R - oldDraw.L));
    IRECT target = oldTarget;
    target.L = static_cast<int32_t>(s * x);
    target.R = static_cast<int32_t>(s * x + (oldTarget.R - oldTarget.L));
    control->SetDrawRECT(draw);
    control->SetTargetRECT(target);

    ViewModeLayout& layout = CurrentLayout();
    IDoubleRECT& baseDraw = layout.drawRects[static_cast<std::size_t>(position)];
    IDoubleRECT& baseTarget = layout.targetRects[static_cast<std::size_t>(position)];
    // Only the horizontal edges move; top and bottom stay as they were.
    baseDraw = {x, baseDraw.T, x + (baseDraw.R - baseDraw.L), baseDraw.B};
    baseTarget = {x, baseTarget.T, x + (baseTarget.R - baseTarget.L), baseTarget.B};
    control->SetUnscaledRECT(Truncated(baseDraw));
}

// ---- Layout application ----

void IEffectGUIResize::ApplyViewModeLayout() {
    const double s = guiScale_;
    const ViewModeLayout& layout = CurrentLayout();
    const int32_t count = editor_->GetNControls();
    // Index 0, the background, is left to SizeBackgroundControl, and controls not in the layout
    // keep their rectangles. Pixel rectangles are recomputed from base units every time, so
    // repeated resizes do not accumulate rounding.
    for (int32_t i = 1; i < count; ++i) {
        IControl* control = editor_->GetControl(i);
        const int32_t position = layout.Find(control);
        if (position < 0) {
            continue;
        }
        const auto p = static_cast<std::size_t>(position);
        control->SetUnscaledRECT(Truncated(layout.drawRects[p]));
        control->SetDrawRECT(ScaledEdges(layout.drawRects[p], s));
        control->SetTargetRECT(ScaledEdges(layout.targetRects[p], s));
        control->Hide(layout.hidden[p].Get() != 0);
    }

    // With the handle last, the right strip is at count - 2 and the bottom strip at count - 3. A
    // strip that the scale made thinner than minStripThickness_ is thickened inward from its outer
    // edge and stretched from the window's top or left.
    if (edgeResizing_ && count >= 3) {
        IControl* rightStrip = editor_->GetControl(count - 2);
        const IRECT right = rightStrip->GetTargetRECT();
        if (right.R - right.L < minStripThickness_) {
            const IRECT widened{right.R - minStripThickness_, 0, right.R, right.B};
            rightStrip->SetDrawRECT(widened);
            rightStrip->SetTargetRECT(widened);
        }
        IControl* bottomStrip = editor_->GetControl(count - 3);
        const IRECT bottom = bottomStrip->GetTargetRECT();
        if (bottom.B - bottom.T < minStripThickness_) {
            const IRECT heightened{0, bottom.B - minStripThickness_, bottom.R, bottom.B};
            bottomStrip->SetDrawRECT(heightened);
            bottomStrip->SetTargetRECT(heightened);
        }
    }

    // The handle stays square in its bottom-right corner and never smaller than the minimum.
    const IRECT handle = GetDrawRECT();
    const int32_t width = handle.R - handle.L;
    const int32_t height = handle.B - handle.T;
    const int32_t side = std::min(width, height);
    if (width != height) {
        // For example, a 30 x 24 handle becomes the 24 x 24 square with the same bottom-right
        // corner.
        SetHandleRects({handle.R - side, handle.B - side, handle.R, handle.B});
    }
    // For example, side 8 with a minHandleSize_ of 12 gives a 12 x 12 square ending at the same
    // corner.
    if (side < minHandleSize_) {
        SetHandleRects({handle.R - minHandleSize_, handle.B - minHandleSize_, handle.R, handle.B});
    }
}

void IEffectGUIResize::LiveEditSetLayout(int32_t viewMode, int32_t index, int32_t position, const IRECT& draw,
                                         const IRECT& target, bool hidden) {
    // Writes one row of any view mode's layout. Requests outside the range of modes or rows, or on
    // a layout whose vectors differ in length, are ignored.
    if (viewMode < 0 || viewMode >= static_cast<int32_t>(layouts_.size())) {
        return;
    }
    ViewModeLayout& layout = layouts_[static_cast<std::size_t>(viewMode)];
    const auto rows = static_cast<int32_t>(layout.controls.size());
    if (index < 0 || index >= rows || position < 0 || position >= rows ||
        static_cast<int32_t>(layout.layerOrder.size()) != rows ||
        static_cast<int32_t>(layout.drawRects.size()) != rows ||
        static_cast<int32_t>(layout.targetRects.size()) != rows ||
        static_cast<int32_t>(layout.hidden.size()) != rows) {
        return;
    }
    const auto i = static_cast<std::size_t>(index);
    // Stacking row index takes the control recorded at row position; the rectangles are stored as
    // given, converted to doubles without scaling.
    layout.layerOrder[i] = layout.controls[static_cast<std::size_t>(position)];
    layout.drawRects[i] = ToDouble(draw);
    layout.targetRects[i] = ToDouble(target);
    layout.hidden[i].Set(hidden ? 1 : 0);
}

void IEffectGUIResize::RestoreControlOrder() {
    const int32_t count = editor_->GetNControls();
    const ViewModeLayout& layout = CurrentLayout();
    const ViewModeLayout& reference = layouts_[static_cast<std::size_t>(referenceViewMode_)];
    const auto size = static_cast<int32_t>(std::min(layout.layerOrder.size(), layout.controls.size()));
    // For each row i, p is where the control in stacking row i sits in the reference mode's
    // layout, and the control at row i of this layout is placed at editor index p. Index 0 and the
    // last three indices, the strips and the handle, are never replaced.
    for (int32_t i = 1; i < count && i < size; ++i) {
        const int32_t p = reference.Find(layout.layerOrder[static_cast<std::size_t>(i)]);
        IControl* control = layout.controls[static_cast<std::size_t>(i)];
        // A control already in its place is left alone: replacing it takes it out of the list for a moment,
        // while the plug-in's parameter reactions may look controls up by index on the audio thread.
        if (p > 0 && p < count - 3 && editor_->GetControl(p) != control) {
            editor_->ReplaceControl(p, control);
            // Renumbering after each replacement keeps each control's ListIndex in step with its
            // new place.
            editor_->RenumberControls();
        }
    }
}

void IEffectGUIResize::NotifyScaleChanged(IGraphics* editor) {
    // Every control gets the new scale, then all are marked dirty so the whole editor redraws.
    for (int32_t i = 0; i < editor->GetNControls(); ++i) {
        editor->GetControl(i)->OnScaleChanged(guiScale_);
    }
    editor->MarkAllControlsDirty();
}

void IEffectGUIResize::PlaceResizeControls() {
    const int32_t count = editor_->GetNControls();
    const double s = guiScale_;
    // The window size in base units; for example, a 900-pixel window at scale 1.5 is 600 units
    // wide. The window size must already be updated by UpdateWindowSize, as both callers do first.
    const double width = windowWidth_ / s;
    const double height = windowHeight_ / s;
    if (edgeResizing_) {
        MoveControlTo(count - 2, width - stripThickness_, 0.0);
        SetControlBottom(count - 2, height);
        MoveControlTo(count - 3, 0.0, height - stripThickness_);
        SetControlRight(count - 3, width);
    }
    MoveControlTo(count - 1, width - handleSize_, height - handleSize_);
}

void IEffectGUIResize::SizeBackgroundControl() {
    IControl* background = editor_->GetControl(0);
    if (background == nullptr) {
        return;
    }
    // Uses the same rounding as ScaledEdges; for example, base width 600 at scale 1.5 gives
    // 600.4999 x 1.5 = 900.7, which is 900 pixels.
    const IRECT rect{0, 0, static_cast<int32_t>((baseWidth_ + 0.4999) * guiScale_),
                     static_cast<int32_t>((baseHeight_ + 0.4999) * guiScale_)};
    background->SetDrawRECT(rect);
    background->SetTargetRECT(rect);
}

void IEffectGUIResize::UpdateWindowSize() {
    constexpr double kLargest = std::numeric_limits<int32_t>::max();
    // Clamped into the int32_t range before the cast; for example, scale 1.5 with base width 600
    // gives 900.
    windowWidth_ = static_cast<int32_t>(std::clamp(guiScale_ * baseWidth_, 0.0, kLargest));
    windowHeight_ = static_cast<int32_t>(std::clamp(guiScale_ * baseHeight_, 0.0, kLargest));
}

void IEffectGUIResize::SetHandleRects(const IRECT& rect) {
    SetDrawRECT(rect);
    SetTargetRECT(rect);
}

// ---- Opening and size changes ----

void IEffectGUIResize::OnEditorOpen() {
    // The size the window has on opening, compared below to decide whether a resize is needed.
    const int32_t openWidth = editor_->Width();
    const int32_t openHeight = editor_->Height();

    // A saved view mode and size are applied once per instance, on the first open; later opens
    // keep what dragging set.
    if (!storedSizeApplied_) {
        const double mode = stateParameters_.Get(0)->Value();
        const double width = stateParameters_.Get(1)->Value();
        const double height = stateParameters_.Get(2)->Value();
        if (mode > kNoStoredValue) {
            // A stored mode past the last view mode selects the last one; for example, a stored 5
            // with three modes gives 2.
            currentViewMode_ = std::min(static_cast<int32_t>(mode), ViewModeCount() - 1);
        }
        // A size from a saved state is held within the view mode's limits like a dragged one.
        if (width > kNoStoredValue) {
            SetBaseWidthWithinLimits(width);
        }
        if (height > kNoStoredValue) {
            SetBaseHeightWithinLimits(height);
        }
        storedSizeApplied_ = true;
    }

    // Read again on every open, so a scale that another instance wrote since is picked up.
    guiScale_ = UsableScale(ReadGUIScale());
    editor_->SetGUIScale(guiScale_);
    // The order matters: PlaceResizeControls needs the updated window size, and
    // ApplyViewModeLayout then sets every control, the strips and handle included, from the layout
    // rows just written, before fixing the strip thickness and the handle shape.
    UpdateWindowSize();
    RestoreControlOrder();
    PlaceResizeControls();
    SizeBackgroundControl();
    ApplyViewModeLayout();
    // The plug-in receives the view mode and base size after every layout.
    if (IEffectBase* plug = GetPlug()) {
        plug->OnGUIResizeLayout(currentViewMode_, baseWidth_, baseHeight_);
    }

    SharedResizeState& shared = Shared();
    // If the window already has the right size, nothing is resized or rescaled; the shared scale
    // just follows this editor.
    if (windowWidth_ == openWidth && windowHeight_ == openHeight) {
        shared.sharedScale = guiScale_;
        return;
    }
    // Bitmaps are rescaled here only in shared-scale mode, only when the first attach did not just
    // do it, and only when this scale differs from the shared one.
    if (sharedScaleMode_ && !bitmapsPending_ && ScalesDiffer(shared.sharedScale, guiScale_)) {
        RescaleBitmaps(editor_, guiScale_);
    }
    bitmapsPending_ = false;
    editor_->Resize(windowWidth_, windowHeight_);
    NotifyScaleChanged(editor_);
    // After a resize at this editor's scale, the pending change is answered and the reopen notice
    // comes down.
    shared.scaleChanged = false;
    noticeShowing_ = false;
    shared.sharedScale = guiScale_;
}

void IEffectGUIResize::ApplyNewSize() {
    bool scaleChanged = false;
    // The file is written only on a real change, and scaleChanged carries that change to the
    // bitmap rescale below.
    if (ScalesDiffer(ReadGUIScale(), guiScale_)) {
        WriteGUIScale(guiScale_);
        scaleChanged = true;
    }
    editor_->SetGUIScale(guiScale_);
    // These are the values AppendStateValues saves, so the host's saved state follows each resize.
    stateParameters_.Get(0)->Set(currentViewMode_);
    stateParameters_.Get(1)->Set(baseWidth_);
    stateParameters_.Get(2)->Set(baseHeight_);
    UpdateWindowSize();
    RestoreControlOrder();
    PlaceResizeControls();
    SizeBackgroundControl();
    ApplyViewModeLayout();
    if (IEffectBase* plug = GetPlug()) {
        plug->OnGUIResizeLayout(currentViewMode_, baseWidth_, baseHeight_);
    }

    // Without a shared scale, the editor resizes and notifies at once. With a shared scale and
    // deferred rescaling, it resizes now, leaves the bitmaps to OnMouseUp, and notifies controls
    // only when no live drag runs. Otherwise, bitmaps are rescaled before the resize when the
    // scale changed. In shared mode, scaleChanged always tells other editors to check for the
    // notice.
    if (!sharedScaleMode_) {
        editor_->Resize(windowWidth_, windowHeight_);
        NotifyScaleChanged(editor_);
    } else {
        if (deferredRescale_) {
            editor_->Resize(windowWidth_, windowHeight_);
            if (!liveResizing_) {
                NotifyScaleChanged(editor_);
            }
        } else {
            if (scaleChanged) {
                RescaleBitmaps(editor_, guiScale_);
            }
            editor_->Resize(windowWidth_, windowHeight_);
            NotifyScaleChanged(editor_);
        }
        Shared().scaleChanged = true;
    }
    editor_->MarkAllControlsDirty();
}

// ---- Saved state ----

bool IEffectGUIResize::AppendStateValues(StateChunk* chunk) const {
    for (int32_t k = 0; k < stateParameters_.Count(); ++k) {
        const int32_t before = chunk->Size();
        // Put must leave the chunk exactly one double larger; otherwise writing stops and false is
        // returned.
        if (chunk->Put(stateParameters_.Get(k)->Value()) != before + static_cast<int32_t>(sizeof(double))) {
            return false;
        }
    }
    return true;
}

int32_t IEffectGUIResize::ReadStateValues(const StateChunk* chunk, int32_t position) {
    for (int32_t k = 0; k < stateParameters_.Count() && position >= 0; ++k) {
        double value = 0.0;
        // Get answers the next position, or a negative one on failure, which ends the loop and is
        // returned. A non-finite value is skipped while reading goes on.
        position = chunk->Get(&value, position);
        if (position >= 0 && std::isfinite(value)) {
            stateParameters_.Get(k)->Set(value);
        }
    }
    return position;
}

// ---- Settings file ----

double IEffectGUIResize::ReadGUIScale() {
    return settings_.Read();
}

void IEffectGUIResize::WriteGUIScale(double scale) {
    settings_.Write(scale);
}

// ---- The handle ----

void IEffectGUIResize::OnMouseDown(int32_t, int32_t, IMouseState* mouse) {
    if (!noticeShowing_) {
        platform::SetCursor(platform::CursorShape::SizeNorthWestSouthEast);
    }
    if (mouse == nullptr) {
        return;
    }
    // In live resizing (shared scale, deferred rescaling and proportional scaling), a left press
    // turns the whole window into the handle's rectangles, so the drag keeps hitting it.
    if (mouse->L && sharedScaleMode_ && deferredRescale_ && proportionalScaling_ && !noticeShowing_) {
        liveResizing_ = true;
        SetHandleRects(WholeWindow());
    }
    if (mouse->R) {
        OnHandleRightClick();
    }
}

void IEffectGUIResize::OnMouseUp(int32_t, int32_t, IMouseState*) {
    platform::SetCursor(platform::CursorShape::Arrow);
    // With deferred rescaling, the bitmap rescale, layout and control notification happen once at
    // the end of the drag, and the new shared scale is published.
    if (sharedScaleMode_ && deferredRescale_ && !noticeShowing_) {
        RescaleBitmaps(editor_, guiScale_);
        ApplyViewModeLayout();
        NotifyScaleChanged(editor_);
        Shared().sharedScale = guiScale_;
        liveResizing_ = false;
        editor_->MarkAllControlsDirty();
    }
}

void IEffectGUIResize::OnMouseDrag(int32_t x, int32_t y, int32_t, int32_t, IMouseState*) {
    // While the notice shows, dragging changes nothing.
    if (noticeShowing_) {
        return;
    }
    platform::SetCursor(platform::CursorShape::SizeNorthWestSouthEast);
    if (proportionalScaling_) {
        // The mean of x and y over the mean of the base width and height; for example, x 900 and y
        // 600 with base 600 x 400 give 750 / 500 = 1.5. Without proportional scaling, the scale
        // stays and the pointer sets a new base size in base units.
        const double scale = ((x + y) / 2.0) / ((baseWidth_ + baseHeight_) / 2.0);
        HoldScaleWithinLimits(scale);
        Shared().sharedScale = guiScale_;
        UpdateWindowSize();
    } else {
        SetBaseWidthWithinLimits(x / guiScale_);
        SetBaseHeightWithinLimits(y / guiScale_);
    }
    if (sharedScaleMode_ && deferredRescale_ && proportionalScaling_) {
        SetHandleRects(WholeWindow());
    } else {
        // The handle follows the pointer as a square ending at it, scaled with the GUI but never
        // below minHandleSize_; for example, a handleSize_ of 16 at scale 1.5 gives 24.
        const int32_t extent = std::max(static_cast<int32_t>(handleSize_ * guiScale_), minHandleSize_);
        SetHandleRects({x - extent, y - extent, x, y});
    }
    ApplyNewSize();
}

void IEffectGUIResize::OnMouseOver(int32_t, int32_t, IMouseState*) {
    if (!noticeShowing_) {
        platform::SetCursor(platform::CursorShape::SizeNorthWestSouthEast);
    }
}

void IEffectGUIResize::OnMouseLeave() {
    platform::SetCursor(platform::CursorShape::Arrow);
}

bool IEffectGUIResize::IsDirty() {
    const SharedResizeState& shared = Shared();
    // Answers true only while the reopen notice shows. After another editor changes the shared
    // scale, an editor whose own scale differs switches to the notice and takes the whole window
    // until OnEditorOpen resizes it. The check is skipped during a live drag.
    if (sharedScaleMode_ && shared.scaleChanged && !noticeShowing_ && !liveResizing_) {
        noticeShowing_ = ScalesDiffer(shared.sharedScale, guiScale_);
        if (noticeShowing_) {
            SetHandleRects(WholeWindow());
        }
    }
    return noticeShowing_;
}

bool IEffectGUIResize::Draw(IGraphics* graphics) {
    if (noticeShowing_) {
        // Set again on every draw, so the notice covers the whole window.
        SetHandleRects(WholeWindow());
        DrawReopenNotice(graphics);
    } else {
        DrawResizeHandle(graphics);
    }
    return true;
}

void IEffectGUIResize::DrawResizeHandle(IGraphics* graphics) {
    const IRECT r = GetDrawRECT();
    const int32_t width = r.R - r.L;
    Raster_Bitmap* backBuffer = graphics->GetBackBuffer();
    if (width < 1 || backBuffer == nullptr) {
        return;
    }
    // Diagonal lines that get shorter and more opaque towards the corner; the longest is invisible.
    for (int32_t i = 0; i < width; ++i) {
        // Line i runs from (L + i, B) to (R, B - (width - i)), with opacity 1 - x³. For example,
        // with width 10, i 0 gives 0, i 5 gives 0.875 and i 9 gives 0.999.
        const double x = static_cast<double>(width - i) / width;
        Raster_Line(backBuffer, r.L + i, r.B, r.R, r.B - (width - i), kHandleColour,
                    static_cast<float>(1.0 - x * x * x), Raster_ModeCopy, true);
    }
}

void IEffectGUIResize::DrawLiveResizeBackground(IGraphics* graphics, IRECT* rect) {
    Raster_Bitmap* backBuffer = graphics->GetBackBuffer();
    if (backBuffer == nullptr || rect == nullptr) {
        return;
    }
    // Uses the same fill colour and mode as the reopen notice.
    Raster_FillRect(backBuffer, rect->L, rect->T, rect->R - rect->L, rect->B - rect->T, kNoticeBackground,
                    1.0f, Raster_ModeUseAlpha);
}

void IEffectGUIResize::DrawReopenNotice(IGraphics* graphics) {
    Raster_Bitmap* backBuffer = graphics->GetBackBuffer();
    if (backBuffer == nullptr) {
        return;
    }
    const IRECT r = GetDrawRECT();
    Raster_FillRect(backBuffer, r.L, r.T, r.R - r.L, r.B - r.T, kNoticeBackground, 1.0f, Raster_ModeUseAlpha);

    ITextStyle style;
    std::snprintf(style.face, sizeof style.face, "%s", "Arial");
    // The text size follows the window width relative to the default width; for example, 77 at the
    // default width and 115 at 1.5 times it (115.5 truncated). A zero default width keeps 77.
    style.size = defaultWidth_ > 0 ? static_cast<int32_t>(static_cast<double>(kNoticeBaseTextSize) *
                                                          graphics->Width() / defaultWidth_)
                                   : kNoticeBaseTextSize;
    style.color = {255, 255, 255, 255};
    style.style = ITextStyle::kStyleItalic;
    style.align = ITextStyle::kAlignLeft;
    style.orientation = 0;
    style.quality = ITextStyle::kQualityDefault;
    Raster_CachedFont* font = GetFontForStyle(&style);
    if (font == nullptr) {
        return;
    }
    font->SetTextColour(style.color.ToPixel());
    const int32_t middle = graphics->Height() / 2;
    // The first line starts one text size above the vertical middle, but not above the top. The
    // second starts at the middle, or lower when the text size exceeds it. For example, height 400
    // and size 77 give starts of 123 and 200.
    const platform::Rect upper{0, std::max(middle - style.size, 0), r.R, r.B};
    const platform::Rect lower{0, middle + std::max(style.size - middle, 0), r.R, r.B};
    font->DrawText(backBuffer, "  Reopen plugin interface", -1, upper, Raster_TextNoClip);
    font->DrawText(backBuffer, "  to get new size...", -1, lower, Raster_TextNoClip);
}

// ---- Process-wide state ----

double IEffectGUIResize::SharedScale() {
    // Reads the module-wide scale that every resizable editor shares.
    return Shared().sharedScale;
}

bool IEffectGUIResize::SharedScaleChanged() {
    return Shared().scaleChanged;
}
