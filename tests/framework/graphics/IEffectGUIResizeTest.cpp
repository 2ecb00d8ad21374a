/*
 * Tests the IEffectGUIResize layer on a ResizableEditor, whose 935 x 575 editor gives the base
 * size of view mode 0. When attached, the layer adds two edge strips and its own handle after the
 * editor's controls. For each view mode it keeps a table of controls, layer order, draw and target
 * rectangles in base units, and hidden flags, which ApplyViewModeLayout turns into control state
 * at the current scale. Placement calls change both the table and the control. Limits hold the
 * base size and the scale, and three hidden state parameters carry the view mode and base size
 * after the plug-in's parameters in its state.
 */
#include "framework/graphics/IEffectGUIResize.h"

#include "framework/IParameter.h"
#include "framework/StateChunk.h"
#include "framework/graphics/EdgeResizers.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class GUIResizeLayout : public ::testing::Test {
protected:
    TemporaryHome home;
};

// The handle is a 16 x 16 square in the bottom-right corner: 935 - 16 = 919 and 575 - 16 = 559.
TEST_F(GUIResizeLayout, NewObjectTakesTheEditorsSizeAndOneOpenViewMode) {
    ResizableEditor e;
    IEffectGUIResize& r = *e.resize;
    EXPECT_EQ(r.BaseWidth(), 935.0);
    EXPECT_EQ(r.BaseHeight(), 575.0);
    EXPECT_EQ(r.WindowWidth(), 935);
    EXPECT_EQ(r.WindowHeight(), 575);
    EXPECT_EQ(r.GUIScale(), 1.0);
    EXPECT_EQ(r.ViewModeCount(), 1);
    EXPECT_EQ(r.CurrentViewMode(), 0);
    EXPECT_EQ(r.MinWidth(0), 0.0);
    EXPECT_EQ(r.MaxHeight(0), IEffectGUIResize::kNoLimit);
    EXPECT_TRUE(e.editor->HandlesMouseOver());
    EXPECT_EQ(r.GetDrawRECT(), (IRECT{919, 559, 935, 575}));
    EXPECT_EQ(r.GetTargetRECT(), (IRECT{919, 559, 935, 575}));
}

// The three state parameters are the view mode, then the base width and height. Each starts at -1
// and ranges from -1 to 1000000.
TEST_F(GUIResizeLayout, StateParametersAreHiddenAndHoldNothingAtFirst) {
    ResizableEditor e;
    ASSERT_EQ(e.resize->StateParameterCount(), 3);
    const ParameterKind kinds[] = {ParameterKind::Int, ParameterKind::Double, ParameterKind::Double};
    for (int32_t k = 0; k < 3; ++k) {
        const IParameter* p = e.resize->StateParameterAt(k);
        EXPECT_EQ(p->Kind(), kinds[k]) << k;
        EXPECT_EQ(p->Value(), -1.0) << k;
        EXPECT_EQ(p->Default(), -1.0) << k;
        EXPECT_EQ(p->Minimum(), -1.0) << k;
        EXPECT_EQ(p->Maximum(), 1000000.0) << k;
        EXPECT_FALSE(p->Automatable()) << k;
        EXPECT_STREQ(p->Name(), "") << k;
    }
}

TEST_F(GUIResizeLayout, AttachingAddsBottomStripRightStripAndHandleLast) {
    ResizableEditor e;
    // There are six controls: the background and two test controls, then the VerticalResizing
    // strip, the HorisontalResizing strip and the handle.
    ASSERT_EQ(e.Count(), 6);
    EXPECT_NE(dynamic_cast<VerticalResizing*>(e.Control(3)), nullptr);
    EXPECT_NE(dynamic_cast<HorisontalResizing*>(e.Control(4)), nullptr);
    EXPECT_EQ(e.Control(5), e.resize);
    // Edge resizing is off: both strips are hidden.
    EXPECT_TRUE(e.Control(3)->IsHidden());
    EXPECT_TRUE(e.Control(4)->IsHidden());
    EXPECT_FALSE(e.resize->IsHidden());

    const ViewModeLayout& layout = e.resize->Layout(0);
    ASSERT_EQ(layout.controls.size(), 6u);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(layout.controls[static_cast<std::size_t>(i)], e.Control(i));
    }
    EXPECT_EQ(layout.layerOrder, layout.controls);
    EXPECT_EQ(layout.drawRects[1], (IDoubleRECT{10, 20, 110, 70}));
    EXPECT_EQ(layout.drawRects[5], (IDoubleRECT{919, 559, 935, 575}));
    // The hidden flags copy the strips' hidden state, so they are 1 for both strips and 0
    // elsewhere.
    EXPECT_EQ(std::vector<int32_t>(layout.hidden.begin(), layout.hidden.end()),
              (std::vector<int32_t>{0, 0, 0, 1, 1, 0}));
}

// Selector 0 hides only the bottom strip and 1 only the right one. Selector 2, or any other value
// such as -5, shows both.
TEST_F(GUIResizeLayout, EdgeSelectorDecidesWhichStripsShow) {
    const struct {
        int32_t selector;
        bool bottomHidden;
        bool rightHidden;
    } cases[] = {{0, true, false}, {1, false, true}, {2, false, false}, {-5, false, false}};
    int controls = 10;
    for (const auto& c : cases) {
        // Each case attaches one more small control, so the strips are found from the end of the
        // list, third and second from last.
        ResizableEditor e(SmallControls(++controls),
                          [&](IEffectGUIResize& r) { r.SetEdgeResizing(true, c.selector, 8, 4); });
        EXPECT_EQ(e.Control(e.Count() - 3)->IsHidden(), c.bottomHidden) << c.selector;
        EXPECT_EQ(e.Control(e.Count() - 2)->IsHidden(), c.rightHidden) << c.selector;
    }
}

TEST_F(GUIResizeLayout, PlacementKeepsPixelsBaseUnitsAndUnscaledRectInStep) {
    ResizableEditor e;
    IEffectGUIResize& r = *e.resize;
    IControl* control = e.Control(1); // 100 x 50 at (10, 20)

    // Centred in the anchor's unscaled rectangle {100, 0, 300, 50}: 100 + 0.5 x (200 - 100) = 150.
    const struct {
        double fraction;
        int32_t left;
    } anchored[] = {{0.0, 100}, {0.5, 150}, {1.0, 200}};
    for (const auto& c : anchored) {
        // At 1.0 the control's right edge meets the anchor's: 100 + 1.0 x (200 - 100) = 200.
        r.PlaceHorizontallyInControl(1, 2, c.fraction);
        EXPECT_EQ(control->GetDrawRECT(), (IRECT{c.left, 20, c.left + 100, 70})) << c.fraction;
        EXPECT_EQ(control->GetTargetRECT(), (IRECT{c.left, 20, c.left + 100, 70})) << c.fraction;
        EXPECT_EQ(control->GetUnscaledRECT(), (IRECT{c.left, 20, c.left + 100, 70})) << c.fraction;
        EXPECT_EQ(r.Layout(0).drawRects[1], (IDoubleRECT{double(c.left), 20, c.left + 100.0, 70}))
            << c.fraction;
    }

    // The 215-wide area leaves 115 beside the 100-wide control, so a fraction of one half places
    // it at 700 + 57.5 = 757.5 base units. The pixel rectangle starts at 757 and keeps its width
    // of 100.
    const IDoubleRECT area{700, 0, 915, 100};
    r.PlaceHorizontallyInRECT(1, &area, 0.5);
    EXPECT_EQ(r.Layout(0).drawRects[1].L, 757.5);
    EXPECT_EQ(control->GetDrawRECT().L, 757);
    EXPECT_EQ(control->GetDrawRECT().R, 857);

    // Moving keeps the 100 x 50 size and also updates the target rectangle in the table.
    r.MoveControlTo(1, 30.0, 40.0);
    EXPECT_EQ(control->GetDrawRECT(), (IRECT{30, 40, 130, 90}));
    EXPECT_EQ(r.Layout(0).targetRects[1], (IDoubleRECT{30, 40, 130, 90}));

    // Each edge setter moves only its own edge, so all four together give a 115 x 60 rectangle.
    r.SetControlLeft(1, 25.0);
    r.SetControlTop(1, 35.0);
    r.SetControlRight(1, 140.0);
    r.SetControlBottom(1, 95.0);
    EXPECT_EQ(control->GetDrawRECT(), (IRECT{25, 35, 140, 95}));
    EXPECT_EQ(control->GetTargetRECT(), (IRECT{25, 35, 140, 95}));
    EXPECT_EQ(control->GetUnscaledRECT(), (IRECT{25, 35, 140, 95}));
    EXPECT_EQ(r.Layout(0).drawRects[1], (IDoubleRECT{25, 35, 140, 95}));
}

TEST_F(GUIResizeLayout, PlacementAtOtherScales) {
    {
        // Scale 2: moving to (10, 20) puts the pixel corner at (20, 40) and keeps the pixel size.
        ResizableEditor e({{10, 20, 110, 70}}, [](IEffectGUIResize& r) { r.SetScaleLimits(2.0, 2.0); });
        e.resize->MoveControlTo(1, 10.0, 20.0);
        EXPECT_EQ(e.Control(1)->GetDrawRECT(), (IRECT{20, 40, 120, 90}));
        EXPECT_EQ(e.resize->Layout(0).drawRects[1], (IDoubleRECT{10, 20, 110, 70}));
        EXPECT_EQ(e.Control(1)->GetUnscaledRECT(), (IRECT{10, 20, 110, 70}));
    }
    {
        ResizableEditor e({{10, 20, 110, 70}}, [](IEffectGUIResize& r) { r.SetScaleLimits(1.5, 1.5); });
        // Here the right edge is set directly, and 101 x 1.5 = 151.5 comes out as 151 pixels.
        e.resize->SetControlRight(1, 101.0);
        EXPECT_EQ(e.Control(1)->GetDrawRECT().R, 151);
        // The layout maps each base edge v to (v + 0.4999) x 1.5: 10 -> 15, 11 -> 17.
        e.resize->SetControlLeft(1, 10.0);
        e.resize->SetControlTop(1, 11.0);
        e.resize->ApplyViewModeLayout();
        EXPECT_EQ(e.Control(1)->GetDrawRECT().L, 15);
        EXPECT_EQ(e.Control(1)->GetDrawRECT().T, 17);
        // The unscaled rectangle keeps the base values that were set, whatever the pixels are.
        EXPECT_EQ(e.Control(1)->GetUnscaledRECT(), (IRECT{10, 11, 101, 70}));
    }
}

TEST_F(GUIResizeLayout, PlacementOfControlsOutsideTheLayoutChangesNothing) {
    ResizableEditor e;
    auto* late = new TestControl(e.plug.get(), {1, 2, 3, 4});
    e.editor->AttachControl(late);
    const int32_t lateIndex = e.Count() - 1;
    // The late control was attached after the layer built its table, so placement finds no row to
    // change.
    e.resize->MoveControlTo(lateIndex, 50, 50);
    e.resize->SetControlRight(lateIndex, 50);
    e.resize->PlaceHorizontallyInControl(lateIndex, 1, 0.5);
    // An anchor index beyond the list is ignored, as is a target index beyond it or a null
    // rectangle.
    e.resize->PlaceHorizontallyInControl(1, 999, 0.5);
    e.resize->MoveControlTo(999, 1, 1);
    e.resize->PlaceHorizontallyInRECT(1, nullptr, 0.5);
    EXPECT_EQ(late->GetDrawRECT(), (IRECT{1, 2, 3, 4}));
    EXPECT_EQ(e.Control(1)->GetDrawRECT(), (IRECT{10, 20, 110, 70}));
    // Hiding still works for it.
    e.resize->HideControl(lateIndex);
    EXPECT_TRUE(late->IsHidden());
    e.resize->HideControl(999);
}

TEST_F(GUIResizeLayout, HiddenFlagsFollowTheLayout) {
    ResizableEditor e;
    e.resize->HideControl(2);
    EXPECT_TRUE(e.Control(2)->IsHidden());
    // Hiding writes the flag into the table, so the next ApplyViewModeLayout keeps the control
    // hidden.
    EXPECT_EQ(e.resize->Layout(0).hidden[2], 1);
    e.resize->ApplyViewModeLayout();
    EXPECT_TRUE(e.Control(2)->IsHidden());
    e.resize->ShowControl(2);
    EXPECT_FALSE(e.Control(2)->IsHidden());
    e.resize->ApplyViewModeLayout();
    EXPECT_FALSE(e.Control(2)->IsHidden());
    // A control hidden behind the layer's back is shown again by the layout.
    e.Control(1)->Hide(true);
    // The table's flag decides, not the control's own state, so control 1 is shown again.
    e.resize->ApplyViewModeLayout();
    EXPECT_FALSE(e.Control(1)->IsHidden());
}

TEST_F(GUIResizeLayout, LayoutLeavesTheBackgroundAndSquaresTheHandle) {
    const struct {
        double left, top;
        IRECT handle;
    } cases[] = {
        {905, 555, {915, 555, 935, 575}}, // 30 x 20 becomes 20 x 20 at the bottom-right corner
        {925, 565, {919, 559, 935, 575}}, // 10 x 10 grows to the 16 x 16 minimum
        {919, 559, {919, 559, 935, 575}},
        {895, 535, {895, 535, 935, 575}}, // 40 x 40 stays
    };
    // The handle becomes a square with the shorter side of the set rectangle, at least 16 pixels,
    // anchored at the bottom-right corner (935, 575). The background's pixels are left as set.
    for (const auto& c : cases) {
        ResizableEditor e;
        e.Control(0)->SetDrawRECT({0, 0, 5, 5});
        const int32_t handle = e.HandleIndex();
        e.resize->SetControlLeft(handle, c.left);
        e.resize->SetControlTop(handle, c.top);
        e.resize->ApplyViewModeLayout();
        EXPECT_EQ(e.resize->GetDrawRECT(), c.handle) << c.left << "," << c.top;
        EXPECT_EQ(e.resize->GetTargetRECT(), c.handle) << c.left << "," << c.top;
        EXPECT_EQ(e.Control(0)->GetDrawRECT(), (IRECT{0, 0, 5, 5}));
    }
}

TEST_F(GUIResizeLayout, ThinEdgeStripsAreWidenedToTheMinimum) {
    ResizableEditor e(SmallControls(20), [](IEffectGUIResize& r) { r.SetEdgeResizing(true, 2, 2, 6); });
    // After ApplyNewSize, the right strip spans the full height and the bottom strip spans the
    // full width.
    e.resize->ApplyNewSize();
    // Strips of 2 base units at scale 1, widened to 6 pixels.
    EXPECT_EQ(e.Control(e.Count() - 2)->GetTargetRECT(), (IRECT{929, 0, 935, 575}));
    EXPECT_EQ(e.Control(e.Count() - 3)->GetTargetRECT(), (IRECT{0, 569, 935, 575}));
}

TEST_F(GUIResizeLayout, ViewModeSelection) {
    // View mode 5 gets a base size of 1200 x 700 and starts with a copy of view mode 0's table.
    ResizableEditor e({}, [](IEffectGUIResize& r) { r.AddViewMode(5, 1200, 700, 600, 400, 2400, 1400); });
    IEffectGUIResize& r = *e.resize;
    ASSERT_EQ(r.ViewModeCount(), 2);
    EXPECT_EQ(r.Layout(1).controls, r.Layout(0).controls);
    EXPECT_EQ(r.Layout(1).drawRects, r.Layout(0).drawRects);

    const struct {
        int32_t id;
        int32_t position;
        double width, height;
    } cases[] = {{5, 1, 1200, 700}, {0, 0, 935, 575}, {7, 0, 935, 575}, {-1, 0, 935, 575}};
    for (const auto& c : cases) {
        // The drag before each selection shows that selecting sets the mode's base size anew. An
        // unknown id such as 7 or -1 falls back to position 0.
        e.Drag(1000, 600);
        r.SelectViewMode(c.id);
        EXPECT_EQ(r.CurrentViewMode(), c.position) << c.id;
        EXPECT_EQ(r.BaseWidth(), c.width) << c.id;
        EXPECT_EQ(r.BaseHeight(), c.height) << c.id;
    }

    // Each view mode keeps its own layout.
    r.SelectViewMode(5);
    // Moving a control in view mode 5 changes only that mode's table, which is at position 1.
    r.MoveControlTo(1, 50, 60);
    EXPECT_EQ(r.Layout(1).drawRects[1].L, 50.0);
    EXPECT_EQ(r.Layout(0).drawRects[1].L, 0.0);
}

TEST_F(GUIResizeLayout, LimitsHoldTheBaseSizeAndTheScale) {
    ResizableEditor e({}, [](IEffectGUIResize& r) {
        r.SetViewModeLimits(0, 1000.0, 600.0, 2000.0, 1200.0);
        r.SetScaleLimits(1.5, 3.0);
    });
    // The initial 935 x 575 is raised to the minimum of 1000 x 600, and scale 1 is raised to the
    // minimum of 1.5.
    EXPECT_EQ(e.resize->BaseWidth(), 1000.0);
    EXPECT_EQ(e.resize->BaseHeight(), 600.0);
    EXPECT_EQ(e.resize->GUIScale(), 1.5);
    // Lowering the maximum to 500 x 400 pulls the base size down with it.
    e.resize->SetViewModeLimits(0, 100.0, 100.0, 500.0, 400.0);
    EXPECT_EQ(e.resize->BaseWidth(), 500.0);
    EXPECT_EQ(e.resize->BaseHeight(), 400.0);
    e.resize->SetViewModeLimits(3, 1.0, 1.0, 1.0, 1.0); // no such view mode
    EXPECT_EQ(e.resize->BaseWidth(), 500.0);
    // A scale of 0 would turn every pixel size into a division by zero: the scale stays positive.
    e.resize->SetScaleLimits(0.0, 0.0);
    EXPECT_EQ(e.resize->GUIScale(), 1.5);
    // At scale 1.5, a width of 600 pixels gives 600 / 1.5 = 400 base units, which is within the
    // new limits.
    e.Drag(600, 450);
    EXPECT_EQ(e.resize->BaseWidth(), 400.0);
    EXPECT_EQ(e.editor->Width(), 600);
}

TEST_F(GUIResizeLayout, OneViewModeKeepsTheControlOrder) {
    ResizableEditor e;
    std::vector<IControl*> before;
    for (int32_t i = 0; i < e.Count(); ++i) {
        before.push_back(e.Control(i));
    }
    // With one view mode, restoring the order changes neither the list positions nor any control's
    // ListIndex.
    e.resize->RestoreControlOrder();
    for (int32_t i = 0; i < e.Count(); ++i) {
        EXPECT_EQ(e.Control(i), before[static_cast<std::size_t>(i)]);
        EXPECT_EQ(e.Control(i)->ListIndex(), i);
    }
}

TEST_F(GUIResizeLayout, ScaleNoticeReachesEveryControlAndMarksItDirty) {
    ResizableEditor e({}, [](IEffectGUIResize& r) { r.SetScaleLimits(2.0, 2.0); });
    auto* background = dynamic_cast<TestControl*>(e.Control(0));
    ASSERT_NE(background, nullptr);
    // The scales seen while building are cleared and the control is made clean, so only this
    // notice's scale and dirty mark remain.
    background->scales.clear();
    background->SetClean();
    e.resize->NotifyScaleChanged(e.editor);
    EXPECT_EQ(background->scales, (std::vector<double>{2.0}));
    EXPECT_TRUE(background->IsDirty());
}

// The resizing layer goes with the editor that owns it; the plug-in's state no longer reaches for it.
TEST_F(GUIResizeLayout, DeletingTheEditorForgetsTheResizingLayer) {
    // With the editor gone, the state holds only the plug-in's parameters, at 8 bytes each.
    ResizableEditor e({}, ResizableEditor::MeterLimits);
    e.plug->DeleteEditor();
    EXPECT_EQ(e.plug->GUIResize(), nullptr);
    StateChunk chunk;
    ASSERT_TRUE(e.plug->SerializeParams(&chunk));
    EXPECT_EQ(chunk.Size(), 8 * e.plug->ParameterCount());
}

TEST_F(GUIResizeLayout, StateValuesFollowTheParametersInTheParameterBlock) {
    ResizableEditor e({}, ResizableEditor::MeterLimits);
    e.Drag(1500, 900);
    StateChunk chunk;
    ASSERT_TRUE(e.plug->SerializeParams(&chunk));
    // The 17 parameters take 136 bytes, then the view mode, width and height take 8 bytes each up
    // to 160. Get returns the offset after the value it read.
    ASSERT_EQ(chunk.Size(), 160);
    double viewMode = 0, width = 0, height = 0;
    EXPECT_EQ(chunk.Get(&viewMode, 136), 144);
    EXPECT_EQ(chunk.Get(&width, 144), 152);
    EXPECT_EQ(chunk.Get(&height, 152), 160);
    EXPECT_EQ(viewMode, 0.0);
    EXPECT_EQ(width, 1500.0);
    EXPECT_EQ(height, 900.0);

    // Read back into a fresh instance, the values wait in the state parameters for the editor's opening.
    ResizableEditor other({}, ResizableEditor::MeterLimits);
    // Reading fills only the state parameters. The base size stays at 935 until OnEditorOpen
    // applies the values and resizes the editor.
    EXPECT_EQ(other.plug->UnserializeParams(&chunk, 0), 160);
    EXPECT_EQ(other.resize->StateParameterAt(0)->Value(), 0.0);
    EXPECT_EQ(other.resize->StateParameterAt(1)->Value(), 1500.0);
    EXPECT_EQ(other.resize->StateParameterAt(2)->Value(), 900.0);
    EXPECT_EQ(other.resize->BaseWidth(), 935.0);
    other.resize->OnEditorOpen();
    EXPECT_EQ(other.editor->Width(), 1500);
    EXPECT_EQ(other.editor->Height(), 900);
}

TEST_F(GUIResizeLayout, ABlockCutShortChangesOnlyWhatItHolds) {
    // 17 parameter values (i - 20), then view mode 0, base width 1500 and height 900; cut after n values.
    const struct {
        int32_t values;
        int32_t answer;
        double mode, width, height;
    } cases[] = {
        {10, -1, -1, 1200, 700}, // parameters 0 to 9 only
        {17, -1, -1, 1200, 700}, // a block written without the resizing values
        {18, -1, 0, 1200, 700},
        {20, 160, 0, 1500, 900},
    };
    for (const auto& c : cases) {
        ResizableEditor e;
        for (int32_t i = 0; i < 17; ++i) {
            e.plug->ParameterAt(i)->DefineDouble("P", 5.0, -60.0, 30.0, 0.1);
        }
        e.resize->StateParameterAt(1)->Set(1200.0);
        e.resize->StateParameterAt(2)->Set(700.0);
        StateChunk chunk;
        for (int32_t i = 0; i < c.values; ++i) {
            // Values 17, 18 and 19 are view mode 0, width 1500 and height 900.
            chunk.Put(i < 17 ? i - 20.0 : std::vector<double>{0.0, 1500.0, 900.0}[i - 17]);
        }
        // A block short of the three resizing values answers -1. The parameters it holds are still
        // read, and with 18 values the view mode is read too.
        EXPECT_EQ(e.plug->UnserializeParams(&chunk, 0), c.answer) << c.values;
        for (int32_t i = 0; i < 17; ++i) {
            EXPECT_EQ(e.plug->ParameterAt(i)->Value(), i < c.values ? i - 20.0 : 5.0) << c.values << " " << i;
        }
        EXPECT_EQ(e.resize->StateParameterAt(0)->Value(), c.mode) << c.values;
        EXPECT_EQ(e.resize->StateParameterAt(1)->Value(), c.width) << c.values;
        EXPECT_EQ(e.resize->StateParameterAt(2)->Value(), c.height) << c.values;
        // Each case counts 17 change notices, however many values the block held.
        EXPECT_EQ(e.plug->changed.size(), 17u) << c.values; // the resizing values get no notice
    }

    // Without the resizing layer the block is the parameters' alone.
    ResizeTestEffect plain;
    // Without the layer, the 17 parameters give 136 bytes, and all of them are read back.
    StateChunk chunk;
    ASSERT_TRUE(plain.SerializeParams(&chunk));
    EXPECT_EQ(chunk.Size(), 136);
    EXPECT_EQ(plain.UnserializeParams(&chunk, 0), 136);
}

TEST_F(GUIResizeLayout, ShortOrOddStateValuesChangeOnlyWhatCanBeRead) {
    ResizableEditor e;
    // The cases run in order on the same editor, so each one starts from the values the previous
    // case left.
    e.resize->StateParameterAt(0)->Set(0.0);
    e.resize->StateParameterAt(1)->Set(1200.0);
    e.resize->StateParameterAt(2)->Set(700.0);
    const struct {
        std::vector<double> values;
        int32_t answer;
        double mode, width, height;
    } cases[] = {
        {{}, -1, 0, 1200, 700},                 // the block ends with the parameters
        {{1.0}, -1, 1, 1200, 700},              // one value
        {{2.0, 5e9, -7.0}, 24, 2, 1000000, -1}, // held within [-1, 1000000]
        {{0.0, std::numeric_limits<double>::quiet_NaN(), 800.0}, 24, 0, 1000000, 800}, // not a number: kept
    };
    for (const auto& c : cases) {
        StateChunk chunk;
        for (double v : c.values) {
            chunk.Put(v);
        }
        // ReadStateValues answers -1 unless all three values are present, and then it answers the
        // offset after them, 0 + 24. In either case it stores the values it read.
        EXPECT_EQ(e.resize->ReadStateValues(&chunk, 0), c.answer) << c.values.size();
        EXPECT_EQ(e.resize->StateParameterAt(0)->Value(), c.mode) << c.values.size();
        EXPECT_EQ(e.resize->StateParameterAt(1)->Value(), c.width) << c.values.size();
        // In the last case the NaN width keeps 1000000, the value clamped from 5e9 in the case
        // before.
        EXPECT_EQ(e.resize->StateParameterAt(2)->Value(), c.height) << c.values.size();
    }
    StateChunk full;
    full.Put(3.0);
    // A negative offset reads nothing, so the view mode stays 0 rather than becoming 3.
    EXPECT_EQ(e.resize->ReadStateValues(&full, -1), -1);
    EXPECT_EQ(e.resize->StateParameterAt(0)->Value(), 0.0);
}

} // namespace
