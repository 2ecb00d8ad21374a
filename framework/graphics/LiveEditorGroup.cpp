// The live layout editor's rubber band, group drags and magnet.
#include "framework/graphics/IControl.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/LiveEditor.h"
#include "platform/Raster.h"

#include <algorithm>

namespace {
// Both edges of each axis move by the same amount, so the width and height are kept.
IRECT Moved(const IRECT& r, int32_t dx, int32_t dy) {
    return {r.L + dx, r.T + dy, r.R + dx, r.B + dy};
}

// Field-wise union; the empty marker is its neutral start.
IRECT UnionOf(const IRECT& a, const IRECT& b) {
    // For example, {10, 20, 50, 60} with {40, 5, 70, 30} gives {10, 5, 70, 60}.
    return {std::min(a.L, b.L), std::min(a.T, b.T), std::max(a.R, b.R), std::max(a.B, b.B)};
}

// The best alignment on one axis: offsets from 0 to d compete for the smallest, from -d to 0 for the largest;
// the first pair to reach a best value keeps it.
struct AxisSnap {
    // Set once any offset from 0 to d has been offered; bestPositive means nothing until then.
    bool positive = false;
    // Set once any offset from -d to 0 has been offered; bestNegative means nothing until then.
    bool negative = false;
    int32_t bestPositive = 0;
    int32_t bestNegative = 0;
    // Guide of each: candidate point and moving point (before the move).
    int32_t positiveGuide[4] = {};
    int32_t negativeGuide[4] = {};

    void Offer(int32_t offset, int32_t d, const int32_t guide[4]) {
        // An offset of 0 qualifies on both sides. The strict comparisons keep the first pair that
        // reached the best value. With d = 5, the offers 3, -2 and 7 leave bestPositive 3 and
        // bestNegative -2; the 7 is out of range.
        if (offset >= 0 && offset <= d && (!positive || offset < bestPositive)) {
            positive = true;
            bestPositive = offset;
            std::copy(guide, guide + 4, positiveGuide);
        }
        if (offset <= 0 && offset >= -d && (!negative || offset > bestNegative)) {
            negative = true;
            bestNegative = offset;
            std::copy(guide, guide + 4, negativeGuide);
        }
    }
    // The chosen offset and guide; false when nothing qualified. A tie goes to the non-negative offset.
    bool Choose(int32_t& offset, const int32_t*& guide) const {
        if (!positive && !negative) {
            return false;
        }
        // The side with the smaller distance wins. From the offers 3 and -2, -2 is chosen because
        // 2 < 3. From 3 and -3, 3 is chosen because the comparison is strict.
        if (negative && (!positive || -bestNegative < bestPositive)) {
            offset = bestNegative;
            guide = negativeGuide;
        } else {
            offset = bestPositive;
            guide = positiveGuide;
        }
        return true;
    }
};
} // namespace

void LiveEditor::SnapToNeighbours(IGraphics* editor, IRECT& draw, IRECT& target, int32_t n, bool group) {
    const LiveEditState& state = editor->LiveEdit();
    // Without mouse.S nothing is moved and no guide is drawn.
    if (!state.mouse.S) {
        return;
    }
    // A negative magnet distance counts as 0, so only edges that already line up qualify.
    const int32_t d = std::max(0, state.magnetDistance);
    const int32_t mode = state.rectMode;
    // A press on the grip resizes. Then only the right and bottom edges move, and the left and top
    // anchors are left out of the search.
    const bool resizing = pressOnGrip_;
    const uint32_t guidePixel = ColourOfMode(shownMode_).ToPixel();
    Raster_SysBitmap* bitmap = editor->GetBackBuffer();

    // This is computed anew for each axis, so the pass down sees the rectangle after the shift
    // across. It uses state.rectMode, while the candidates use shownMode_.
    auto moving = [&]() { return ModeRect(draw, target, mode); };
    // The candidates' rectangles in the shown mode; controls without one take no part.
    auto forEachCandidate = [&](auto&& visit) {
        for (int32_t i = 0; i < n; ++i) {
            const IControl* control = editor->GetControl(i);
            // In group mode the group's own members are skipped; otherwise only the control under
            // the mouse (state.hitIndex) is skipped.
            if (!control || (group ? IsSelected(editor, control) : i == state.hitIndex)) {
                continue;
            }
            const IRECT rect = ModeRect(control, shownMode_);
            if (!rect.IsEmpty()) {
                visit(rect);
            }
        }
    };
    auto shift = [&](int32_t offset, bool across) {
        auto apply = [&](IRECT& r) {
            if (across) {
                r.R += offset;
                if (!resizing) {
                    r.L += offset;
                }
            } else {
                r.B += offset;
                if (!resizing) {
                    r.T += offset;
                }
            }
        };
        // Here draw and target are the same object. Applying the shift to each would move the
        // marker twice.
        if (group) {
            apply(draw); // draw and target are the one group marker
            return;
        }
        // Mode 0 shifts both rectangles, mode 1 only the drawing rectangle, mode 2 only the target
        // rectangle.
        if (mode == 0 || mode == 1) {
            apply(draw);
        }
        if (mode == 0 || mode == 2) {
            apply(target);
        }
    };

    // Across.
    {
        const IRECT m = moving();
        const int32_t movingM = m.T + (m.B - m.T) / 2;
        // The left edge, centre and right edge are the anchors. The moving rectangle's vertical
        // middle is used only as the guide's end point.
        const int32_t anchors[3] = {m.L, m.L + (m.R - m.L) / 2, m.R};
        AxisSnap snap;
        forEachCandidate([&](const IRECT& c) {
            const int32_t candidateAnchors[3] = {c.L, c.L + (c.R - c.L) / 2, c.R};
            const int32_t candidateM = c.T + (c.B - c.T) / 2;
            for (int32_t a : candidateAnchors) {
                for (int32_t b = resizing ? 1 : 0; b < 3; ++b) {
                    const int32_t guide[4] = {a, candidateM, anchors[b], movingM};
                    // Every candidate anchor is paired with every allowed moving anchor. For
                    // example, a candidate's left edge at 100 and a moving right edge at 97 give
                    // the offset 3, which qualifies when d is at least 3.
                    snap.Offer(a - anchors[b], d, guide);
                }
            }
        });
        int32_t offset = 0;
        const int32_t* guide = nullptr;
        if (snap.Choose(offset, guide)) {
            // An offset of 0 needs no shift, but its guide is still drawn to show the alignment.
            if (offset != 0) {
                shift(offset, true);
            }
            // The guide runs from the candidate's point to the moving anchor's position after the
            // shift, dashed 2 on and 2 off.
            Raster_DashedLine(bitmap, guide[0], guide[1], guide[2] + offset, guide[3], 2, 2, guidePixel,
                              1.0f);
        }
    }
    // Down, from the rectangle as it stands after the move across.
    {
        const IRECT m = moving();
        const int32_t movingC = m.L + (m.R - m.L) / 2;
        // The same search as across, with top, middle and bottom as anchors and the horizontal
        // centre as the guide's end point.
        const int32_t anchors[3] = {m.T, m.T + (m.B - m.T) / 2, m.B};
        AxisSnap snap;
        forEachCandidate([&](const IRECT& c) {
            const int32_t candidateAnchors[3] = {c.T, c.T + (c.B - c.T) / 2, c.B};
            const int32_t candidateC = c.L + (c.R - c.L) / 2;
            for (int32_t a : candidateAnchors) {
                for (int32_t b = resizing ? 1 : 0; b < 3; ++b) {
                    const int32_t guide[4] = {candidateC, a, movingC, anchors[b]};
                    snap.Offer(a - anchors[b], d, guide);
                }
            }
        });
        int32_t offset = 0;
        const int32_t* guide = nullptr;
        if (snap.Choose(offset, guide)) {
            if (offset != 0) {
                shift(offset, false);
            }
            Raster_DashedLine(bitmap, guide[0], guide[1], guide[2], guide[3] + offset, 2, 2, guidePixel,
                              1.0f);
        }
    }
}

void LiveEditor::RubberBandSelect(IEffectBase* plug, IGraphics* editor, int32_t n) {
    LiveEditState& state = editor->LiveEdit();
    const IMouseState& mouse = state.mouse;
    const int32_t x = editor->GetMouseX();
    const int32_t y = editor->GetMouseY();
    Raster_SysBitmap* bitmap = editor->GetBackBuffer();

    // 1.
    ClearSelection();
    // 2.
    if (mouse.L != bandLeftButton_) {
        // The anchor is taken at each change of the left button, press or release, so the band
        // starts where the button went down.
        bandAnchorX_ = x;
        bandAnchorY_ = y;
        bandLeftButton_ = mouse.L;
    }
    // 3. The band.
    IRECT band;
    // The band is only drawn while mouse.C and the left button are both down. Otherwise it stays
    // default-constructed.
    if (mouse.C && mouse.L) {
        band = {std::min(bandAnchorX_, x), std::min(bandAnchorY_, y), std::max(bandAnchorX_, x),
                std::max(bandAnchorY_, y)};
        DrawDashedOutline(bitmap, band, ColourOfMode(shownMode_));
    }
    // 4. Members: every control whose whole mode rectangle lies inside the band.
    if (mouse.C) {
        // The group is rebuilt on every pass while mouse.C is down, so releasing the left button
        // with mouse.C still held clears it. Index 0 is never taken into a group.
        groupMembers_.clear();
        groupStartDraw_.clear();
        groupStartTarget_.clear();
        groupMarker_ = kEmptyMarker;
        for (int32_t i = 1; i < n && !band.IsEmpty(); ++i) {
            IControl* control = editor->GetControl(i);
            if (!control || IsDeleted(control)) {
                continue;
            }
            const IRECT rect = ModeRect(control, state.rectMode);
            if (!rect.IsEmpty() && rect.L >= band.L && rect.R <= band.R && rect.T >= band.T &&
                rect.B <= band.B) {
                groupMembers_.push_back(i);
                groupMarker_ = UnionOf(groupMarker_, rect);
                groupStartDraw_.push_back(control->GetDrawRECT());
                groupStartTarget_.push_back(control->GetTargetRECT());
            }
        }
        // The union is the base that a later drag moves from.
        groupUnion_ = groupMarker_;
    }
    // 5. A press or release of the group.
    if (mouse.L != groupLeftButton_) {
        groupPressX_ = x;
        groupPressY_ = y;
        groupStartDraw_.clear();
        groupStartTarget_.clear();
        for (int32_t member : groupMembers_) {
            const IControl* control = editor->GetControl(member);
            groupStartDraw_.push_back(control ? control->GetDrawRECT() : IRECT{});
            groupStartTarget_.push_back(control ? control->GetTargetRECT() : IRECT{});
        }
        groupUnion_ = groupMarker_;
        groupLeftButton_ = mouse.L;
        if (mouse.L) {
            PushUndo(plug, editor);
        }
    }
    // 6. Dragging the group.
    if (mouse.L && !mouse.C && !(groupUnion_ == kEmptyMarker)) {
        // The marker is always derived from the union fixed at the press plus the mouse's total
        // movement, so rounding does not pile up over passes.
        groupMarker_ = Moved(groupUnion_, x - groupPressX_, y - groupPressY_);
        if (!mouse.A && gridPixels_ >= 2) {
            const int32_t g = gridPixels_;
            // The top-left corner is rounded towards zero. With g = 10, L = 37 becomes 30, and L =
            // -7 becomes 0, because the division truncates.
            groupMarker_ = Moved(groupMarker_, (groupMarker_.L / g) * g - groupMarker_.L,
                                 (groupMarker_.T / g) * g - groupMarker_.T);
        }
        SnapToNeighbours(editor, groupMarker_, groupMarker_, n, true);
        if (state.dragged) {
            // The group's final shift, after the grid and the magnet, is applied to each member's
            // rectangles as taken at the press, so all members move alike.
            const int32_t dx = groupMarker_.L - groupUnion_.L;
            const int32_t dy = groupMarker_.T - groupUnion_.T;
            for (std::size_t k = 0; k < groupMembers_.size() && k < groupStartDraw_.size(); ++k) {
                IControl* control = editor->GetControl(groupMembers_[k]);
                if (!control) {
                    continue;
                }
                if (state.rectMode == 0 || state.rectMode == 1) {
                    control->SetDrawRECT(Moved(groupStartDraw_[k], dx, dy));
                }
                if (state.rectMode == 0 || state.rectMode == 2) {
                    control->SetTargetRECT(Moved(groupStartTarget_[k], dx, dy));
                }
            }
        }
        // On every drag pass the layout after this pass's move goes into the undo record, and then
        // DropDuplicateUndo is called.
        SaveCurrentToUndo(plug, editor);
        DropDuplicateUndo(plug);
    }
    // 7. The group's outline and its members'.
    if (!(groupMarker_ == kEmptyMarker)) {
        // The group marker is outlined in the group colour, and each member's rectangle in the
        // colour of the current rectangle mode.
        DrawDashedOutline(bitmap, groupMarker_, groupColour);
        for (int32_t member : groupMembers_) {
            const IControl* control = editor->GetControl(member);
            if (control) {
                editor->DrawRectOutline(ColourOfMode(state.rectMode), ModeRect(control, state.rectMode));
            }
        }
    }
}
