/*
 * Tests for an editor's resize handle, edge strips and GUI scale, each built through
 * ResizableEditor and checked through the base size, the editor and back-buffer size, the state
 * parameters, the host's resize requests and the plug-in's relayouts. The fixture gives every test
 * a TemporaryHome whose settings file holds the stored scale under [gui] guiscale. Later tests
 * cover drawing the handle, live resizing in shared-scale mode, and the notice one instance shows
 * when another changes the shared scale. SharedScale and SharedScaleChanged are read as statics of
 * IEffectGUIResize, so what one editor does there is seen by the others.
 */
#include "framework/IParameter.h"
#include "framework/graphics/FontCache.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/ITextStyle.h"
#include "platform/Headless.h"
#include "platform/Raster.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The tests write and read the settings file only through the TemporaryHome member, which each
// test gets afresh with its fixture.
class ResizeHandle : public ::testing::Test {
protected:
    TemporaryHome home;
};

// Only the lowest byte is read; the tests clear to 0xFF000000, whose lowest byte is 0, and draw
// greys and white, where any drawn pixel raises it.
uint8_t Brightness(uint32_t pixel) {
    return static_cast<uint8_t>(pixel & 0xFF);
}

TEST_F(ResizeHandle, DragSetsTheBaseSizeWithinTheLimits) {
    // Drag targets against the meter limits of 935 x 575 up to 9350 x 5750, each dimension held
    // separately: 500 x 300 is raised to 935 x 575, 20000 x 9000 is cut to 9350 x 5750, and 100 x
    // 700 raises only the width.
    const struct {
        int32_t x, y;
        double width, height;
    } cases[] = {
        {2000, 1000, 2000, 1000}, {500, 300, 935, 575}, {20000, 9000, 9350, 5750},
        {1200, 5000, 1200, 5000}, {100, 700, 935, 700},
    };
    for (const auto& c : cases) {
        // A new editor per case, so no case starts from the size an earlier drag left.
        ResizableEditor e({}, ResizableEditor::MeterLimits);
        e.Drag(c.x, c.y);
        EXPECT_EQ(e.resize->BaseWidth(), c.width) << c.x << "," << c.y;
        EXPECT_EQ(e.resize->BaseHeight(), c.height) << c.x << "," << c.y;
        // The window width is the base width truncated to an integer.
        EXPECT_EQ(e.resize->WindowWidth(), static_cast<int32_t>(c.width));
        EXPECT_EQ(e.editor->Width(), static_cast<int32_t>(c.width));
        EXPECT_EQ(e.editor->Height(), static_cast<int32_t>(c.height));
    }
}

TEST_F(ResizeHandle, ApplyingASizeRelaysOutAndAsksTheHostForTheWindow) {
    ResizableEditor e({{10, 20, 110, 70}}, ResizableEditor::MeterLimits);
    std::vector<IRECT> handleDuringRelayout;
    std::vector<std::size_t> requestsDuringRelayout;
    const std::size_t requestsBefore = e.plug->resizeRequests.size();
    // Records the handle's rectangle and the count of host requests at the moment the plug-in
    // re-places its controls, to check the order of the steps.
    e.plug->onRelayout = [&](int32_t, double, double) {
        handleDuringRelayout.push_back(e.resize->GetDrawRECT());
        requestsDuringRelayout.push_back(e.plug->resizeRequests.size());
    };
    // The handle is a 16 px square at the new bottom-right corner: 1200 - 16 = 1184 and 800 - 16 =
    // 784.
    e.Drag(1200, 800);

    ASSERT_EQ(e.plug->relayouts.size(), 1u);
    EXPECT_EQ(e.plug->relayouts[0].viewMode, 0);
    EXPECT_EQ(e.plug->relayouts[0].width, 1200.0);
    EXPECT_EQ(e.plug->relayouts[0].height, 800.0);
    // The handle is already placed when the plug-in re-places its controls.
    EXPECT_EQ(handleDuringRelayout[0], (IRECT{1184, 784, 1200, 800}));
    // The host is asked for the new size only after the plug-in has re-placed its controls.
    EXPECT_EQ(requestsDuringRelayout[0], requestsBefore);
    ASSERT_EQ(e.plug->resizeRequests.size(), requestsBefore + 1);
    EXPECT_EQ(e.plug->resizeRequests.back(), std::make_pair(1200, 800));

    EXPECT_EQ(e.resize->GetDrawRECT(), (IRECT{1184, 784, 1200, 800}));
    EXPECT_EQ(e.resize->GetTargetRECT(), (IRECT{1184, 784, 1200, 800}));
    // Control 0 spans the whole editor; control 1 keeps its given rectangle, because the GUI scale
    // stays 1.0.
    EXPECT_EQ(e.Control(0)->GetDrawRECT(), (IRECT{0, 0, 1200, 800}));
    EXPECT_EQ(e.Control(1)->GetDrawRECT(), (IRECT{10, 20, 110, 70}));
    ASSERT_NE(e.editor->GetBackBuffer(), nullptr);
    EXPECT_EQ(e.editor->GetBackBuffer()->GetWidth(), 1200);
    EXPECT_EQ(e.editor->GetBackBuffer()->GetHeight(), 800);
    // State parameters 0, 1 and 2 hold the view mode, base width and base height that OnEditorOpen
    // later applies.
    EXPECT_EQ(e.resize->StateParameterAt(0)->Value(), 0.0);
    EXPECT_EQ(e.resize->StateParameterAt(1)->Value(), 1200.0);
    EXPECT_EQ(e.resize->StateParameterAt(2)->Value(), 800.0);
    // Every control is redrawn; the handle answers for its notice only.
    for (int32_t i = 0; i < e.HandleIndex(); ++i) {
        EXPECT_TRUE(e.Control(i)->IsDirty()) << i;
    }
}

TEST_F(ResizeHandle, EdgeStripsSetOneDimensionEach) {
    // Edge resizing adds strips; the resulting target rectangles show them 8 px thick along the
    // right and bottom edges.
    ResizableEditor e(SmallControls(21), [](IEffectGUIResize& r) {
        ResizableEditor::MeterLimits(r);
        r.SetEdgeResizing(true, 2, 8, 4);
    });
    // The bottom and right strips are the third- and second-last controls.
    IControl* bottom = e.Control(e.Count() - 3);
    IControl* right = e.Control(e.Count() - 2);
    // Dragging the right strip to x 1300 sets the width alone and moves both strips to the new
    // edges; the height stays 575.
    right->OnMouseDrag(1300, 100, 5, 0, nullptr);
    EXPECT_EQ(e.resize->BaseWidth(), 1300.0);
    EXPECT_EQ(e.resize->BaseHeight(), 575.0);
    EXPECT_EQ(right->GetTargetRECT(), (IRECT{1292, 0, 1300, 575}));
    EXPECT_EQ(bottom->GetTargetRECT(), (IRECT{0, 567, 1300, 575}));
    // A bottom drag far past the limit is held at the maximum height 5750, and the width is left
    // at 1300.
    bottom->OnMouseDrag(100, 99999, 0, 5, nullptr);
    EXPECT_EQ(e.resize->BaseWidth(), 1300.0);
    EXPECT_EQ(e.resize->BaseHeight(), 5750.0);
    // A right drag to x 10 is raised to the minimum width 935 while the earlier height stays.
    right->OnMouseDrag(10, 100, -5, 0, nullptr);
    EXPECT_EQ(e.resize->BaseWidth(), 935.0);
    EXPECT_EQ(e.editor->Width(), 935);
    EXPECT_EQ(e.editor->Height(), 5750);
}

TEST_F(ResizeHandle, CursorsShowWhatADragWouldDo) {
    ResizableEditor e(SmallControls(22), [](IEffectGUIResize& r) { r.SetEdgeResizing(true, 2, 8, 4); });
    IControl* bottom = e.Control(e.Count() - 3);
    IControl* right = e.Control(e.Count() - 2);
    using platform::CursorShape;
    using platform::headless::CurrentCursorShape;
    // Hovering the corner handle shows the diagonal cursor, and leaving any of the controls
    // restores the arrow.
    e.resize->OnMouseOver(930, 570, nullptr);
    EXPECT_EQ(CurrentCursorShape(), CursorShape::SizeNorthWestSouthEast);
    e.resize->OnMouseLeave();
    EXPECT_EQ(CurrentCursorShape(), CursorShape::Arrow);
    right->OnMouseOver(930, 10, nullptr);
    EXPECT_EQ(CurrentCursorShape(), CursorShape::SizeWestEast);
    right->OnMouseLeave();
    EXPECT_EQ(CurrentCursorShape(), CursorShape::Arrow);
    // A press on the bottom strip sets its cursor even without a mouse state.
    bottom->OnMouseDown(10, 570, nullptr);
    EXPECT_EQ(CurrentCursorShape(), CursorShape::SizeNorthSouth);
    IMouseState left;
    left.L = true;
    e.resize->OnMouseDown(930, 570, &left);
    EXPECT_EQ(CurrentCursorShape(), CursorShape::SizeNorthWestSouthEast);
    // Releasing the handle restores the arrow.
    e.resize->OnMouseUp(930, 570, &left);
    EXPECT_EQ(CurrentCursorShape(), CursorShape::Arrow);
}

// ---- The settings file around drags and openings ----

TEST_F(ResizeHandle, DragWritesTheSettingsFileOnlyWhenTheScaleChanged) {
    {
        // Each block destroys its editor before the next block writes the file.
        ResizableEditor e({}, ResizableEditor::MeterLimits);
        // A file that already holds the meter's scale is left exactly as it is.
        const std::string text = "[gui]\nguiscale=1.0\n; kept\n";
        home.WriteSettings(text);
        // Neither drag rewrites the file, since it already holds the meter's 1.0; even the comment
        // line survives byte for byte.
        e.Drag(1200, 800);
        e.Drag(1300, 900);
        EXPECT_EQ(home.ReadSettings(), text);
        // Every drag reads the file again: a scale stored meanwhile by another instance is put right.
        home.WriteSettings("[gui]\nguiscale=1.25\n");
        e.Drag(1400, 900);
        // A rewritten scale has fifteen decimals.
        EXPECT_EQ(home.ReadSettings(), "[gui]\nguiscale=1.000000000000000\n");
    }
    {
        // A file holding another scale gets the meter's 1.0 at the first drag; other keys stay.
        home.WriteSettings("[gui]\nguiscale=1.25\nother=7\n[more]\nkey=value\n");
        // The file is written before the editor is built, yet the meter limits keep the scale at
        // 1.0.
        ResizableEditor e({}, ResizableEditor::MeterLimits);
        EXPECT_EQ(e.resize->GUIScale(), 1.0);
        e.Drag(1200, 800);
        EXPECT_EQ(home.ReadSettings(), "[gui]\nguiscale=1.000000000000000\nother=7\n[more]\nkey=value\n");
    }
    {
        // Text that is no number is replaced too.
        home.WriteSettings("[gui]\nguiscale=nan\n");
        // A value that parses to no usable number is replaced like a wrong one.
        ResizableEditor e({}, ResizableEditor::MeterLimits);
        e.Drag(1200, 800);
        EXPECT_EQ(home.ReadSettings(), "[gui]\nguiscale=1.000000000000000\n");
    }
}

TEST_F(ResizeHandle, OpeningAppliesTheStoredSizeOnceAndKeepsTheDraggedOne) {
    ResizableEditor e({}, ResizableEditor::MeterLimits);
    // Stored state as a loaded project would leave it, set before the first opening.
    e.resize->StateParameterAt(1)->Set(1500.0);
    e.resize->StateParameterAt(2)->Set(900.0);
    e.resize->OnEditorOpen();
    EXPECT_EQ(e.resize->BaseWidth(), 1500.0);
    EXPECT_EQ(e.resize->BaseHeight(), 900.0);
    EXPECT_EQ(e.editor->Width(), 1500);
    EXPECT_EQ(e.editor->Height(), 900);
    ASSERT_FALSE(e.plug->resizeRequests.empty());
    EXPECT_EQ(e.plug->resizeRequests.back(), std::make_pair(1500, 900));
    ASSERT_FALSE(e.plug->relayouts.empty());
    EXPECT_EQ(e.plug->relayouts.back().width, 1500.0);
    // The handle follows the applied size: 1500 - 16 and 900 - 16.
    EXPECT_EQ(e.resize->GetDrawRECT(), (IRECT{1484, 884, 1500, 900}));

    // The drag moves the editor away from the stored size before the second opening.
    e.Drag(1200, 800);
    // A project loaded later does not move an editor that was already opened.
    e.resize->StateParameterAt(1)->Set(1600.0);
    e.resize->StateParameterAt(2)->Set(1000.0);
    const std::size_t requests = e.plug->resizeRequests.size();
    e.resize->OnEditorOpen();
    EXPECT_EQ(e.resize->BaseWidth(), 1200.0);
    EXPECT_EQ(e.resize->BaseHeight(), 800.0);
    // The second opening still re-lays out at 1200, but asks the host for nothing because the size
    // did not change.
    EXPECT_EQ(e.plug->resizeRequests.size(), requests); // same size: the window is not resized
    EXPECT_EQ(e.plug->relayouts.back().width, 1200.0);
}

TEST_F(ResizeHandle, StoredValuesAreHeldWithinTheLimitsWhenOpening) {
    // Stored mode, width and height against the expected view mode and base size; the meter has a
    // single view mode, so any mode, including 3 or -0.4, gives 0, and a negative or too small
    // dimension becomes the minimum, as -0.6 becomes 575.
    const struct {
        double mode, width, height;
        int32_t viewMode;
        double baseWidth, baseHeight;
    } cases[] = {
        {3, 1500, 900, 0, 1500, 900},       // a view mode beyond the last selects the last
        {-1, -1, -1, 0, 935, 575},          // nothing stored
        {0, 100, 100, 0, 935, 575},         // below the minimum
        {0, 999999, 999999, 0, 9350, 5750}, // above the maximum
        {-0.4, 2000, -0.6, 0, 2000, 575},
    };
    for (const auto& c : cases) {
        ResizableEditor e({}, ResizableEditor::MeterLimits);
        e.resize->StateParameterAt(0)->Set(c.mode);
        e.resize->StateParameterAt(1)->Set(c.width);
        e.resize->StateParameterAt(2)->Set(c.height);
        e.resize->OnEditorOpen();
        EXPECT_EQ(e.resize->CurrentViewMode(), c.viewMode) << c.mode;
        EXPECT_EQ(e.resize->BaseWidth(), c.baseWidth) << c.width;
        EXPECT_EQ(e.resize->BaseHeight(), c.baseHeight) << c.height;
        EXPECT_EQ(e.editor->Width(), static_cast<int32_t>(c.baseWidth));
    }
}

TEST_F(ResizeHandle, OpeningUsesTheStoredScaleOnlyWhenItIsAUsableScale) {
    // With scale limits 0.5 to 4.0, an unusable stored value falls back to 1.0 and is not held at
    // a limit: "1e300" gives 1.0, not 4.0.
    const struct {
        const char* stored;
        double scale;
    } cases[] = {
        {nullptr, 1.0}, {"1.25", 1.25}, {"-2", 1.0},    {"0", 1.0},   {"abc", 1.0},
        {"nan", 1.0},   {"inf", 1.0},   {"1e300", 1.0}, {"2.0", 2.0},
    };
    for (const auto& c : cases) {
        // Removing the file first keeps the case without a stored value from reading the file of
        // the case before it.
        std::filesystem::remove(home.SettingsFile());
        if (c.stored != nullptr) {
            home.WriteSettings(std::string("[gui]\nguiscale=") + c.stored + "\n");
        }
        ResizableEditor e({}, [](IEffectGUIResize& r) { r.SetScaleLimits(0.5, 4.0); });
        e.resize->OnEditorOpen();
        EXPECT_EQ(e.resize->GUIScale(), c.scale) << (c.stored ? c.stored : "no file");
        EXPECT_EQ(e.editor->GetGUIScale(), c.scale);
        // The editor size is the default 935 x 575 times the scale, truncated: 1.25 gives 1168 x
        // 718, 2.0 gives 1870 x 1150.
        EXPECT_EQ(e.editor->Width(), static_cast<int32_t>(935 * c.scale));
        EXPECT_EQ(e.editor->Height(), static_cast<int32_t>(575 * c.scale));
    }
}

TEST_F(ResizeHandle, TheMetersFixedScaleIgnoresAStoredOne) {
    home.WriteSettings("[gui]\nguiscale=1.25\n");
    // The meter limits override a stored 1.25.
    ResizableEditor e({}, ResizableEditor::MeterLimits);
    e.resize->OnEditorOpen();
    EXPECT_EQ(e.resize->GUIScale(), 1.0);
    EXPECT_EQ(e.editor->Width(), 935);
    EXPECT_EQ(e.editor->Height(), 575);
}

TEST_F(ResizeHandle, OpeningAtScaleOnePointTwoFive) {
    home.WriteSettings("[gui]\nguiscale=1.25\n");
    // Without a limits callback the stored 1.25 is already read when the editor is built.
    ResizableEditor e({{10, 20, 110, 70}});
    EXPECT_EQ(e.resize->GUIScale(), 1.25);
    e.resize->OnEditorOpen();
    EXPECT_EQ(e.editor->Width(), 1168);
    EXPECT_EQ(e.editor->Height(), 718);
    // Control rectangles are scaled and rounded: 10 x 1.25 = 12.5 becomes 13 and 110 x 1.25 =
    // 137.5 becomes 138.
    EXPECT_EQ(e.Control(1)->GetDrawRECT(), (IRECT{13, 25, 138, 88}));
    // The full-size control rounds 1168.75 x 718.75 up to 1169 x 719, one pixel more than the
    // truncated editor size.
    EXPECT_EQ(e.Control(0)->GetDrawRECT(), (IRECT{0, 0, 1169, 719}));
    // The handle grows with the scale to 16 x 1.25 = 20 px.
    EXPECT_EQ(e.resize->GetDrawRECT(), (IRECT{1148, 698, 1168, 718}));
}

// ---- Drawing ----

TEST_F(ResizeHandle, HandleDrawsDiagonalLinesBrighterTowardsTheCorner) {
    ResizableEditor e;
    Raster_SysBitmap* buffer = e.editor->GetBackBuffer();
    ASSERT_NE(buffer, nullptr);
    Raster_Clear(buffer, 0xFF000000u);
    ASSERT_TRUE(e.resize->Draw(e.editor));
    // The default 935 x 575 editor puts the 16 px handle at 919, 559.
    const IRECT h = e.resize->GetDrawRECT(); // {919, 559, 935, 575}
    // Near the corner the short lines are almost opaque white.
    EXPECT_GT(Brightness(buffer->PixelAt(h.R - 1, h.B - 1)), 200);
    EXPECT_GT(Brightness(buffer->PixelAt(h.R - 2, h.B - 2)), 180);
    // Above the long diagonal nothing is drawn, and the longest line itself is invisible.
    EXPECT_EQ(Brightness(buffer->PixelAt(h.L + 2, h.T + 2)), 0);
    EXPECT_EQ(Brightness(buffer->PixelAt(h.L + 5, h.T + 3)), 0);
    // This point lies on the longest diagonal, drawn so faintly that it stays dark.
    EXPECT_LT(Brightness(buffer->PixelAt(h.L + 8, h.B - 8)), 80);
    // Outside the handle nothing changes.
    EXPECT_EQ(Brightness(buffer->PixelAt(h.L - 3, h.B - 1)), 0);
    // Brightness grows towards the corner along the other diagonal.
    EXPECT_LT(Brightness(buffer->PixelAt(h.L + 10, h.B - 4)),
              Brightness(buffer->PixelAt(h.L + 13, h.B - 2)) + 1);

    // A handle without width draws nothing.
    Raster_Clear(buffer, 0xFF000000u);
    // Left and right edges at 919 give a handle of zero width.
    e.resize->SetDrawRECT({919, 559, 919, 575});
    // Draws the handle directly, without going through Draw.
    e.resize->DrawResizeHandle(e.editor);
    for (int32_t x = 900; x < 935; ++x) {
        for (int32_t y = 550; y < 575; ++y) {
            ASSERT_EQ(buffer->PixelAt(x, y), 0xFF000000u);
        }
    }
}

TEST_F(ResizeHandle, LiveResizeInSharedScaleMode) {
    ResizableEditor e({}, [](IEffectGUIResize& r) {
        // In shared-scale mode with proportional scaling, a handle drag changes the GUI scale
        // instead of the base size.
        r.SetSharedScaleMode(true);
        r.SetProportionalScaling(true);
        r.SetScaleLimits(0.5, 3.0);
    });
    IMouseState left;
    left.L = true;
    // Pressing the handle with the left button starts live resizing, and the handle's draw
    // rectangle then covers the whole editor.
    e.resize->OnMouseDown(930, 570, &left);
    EXPECT_TRUE(e.resize->IsLiveResizing());
    EXPECT_EQ(e.resize->GetDrawRECT(), (IRECT{0, 0, 935, 575}));

    // Dragging to (1870, 1150) doubles the scale: ((1870 + 1150) / 2) / ((935 + 575) / 2) = 2.
    e.resize->OnMouseDrag(1870, 1150, 5, 5, &left);
    EXPECT_EQ(e.resize->GUIScale(), 2.0);
    EXPECT_EQ(IEffectGUIResize::SharedScale(), 2.0);
    // The base width stays at 935; only the scale, the shared scale and the window size change.
    EXPECT_EQ(e.resize->BaseWidth(), 935.0);
    EXPECT_EQ(e.editor->Width(), 1870);
    EXPECT_EQ(e.editor->Height(), 1150);
    // The new scale is written to the settings file during the drag.
    EXPECT_EQ(home.ReadSettings(), "[gui]\nguiscale=2.000000000000000\n");

    Raster_SysBitmap* buffer = e.editor->GetBackBuffer();
    Raster_Clear(buffer, 0xFF000000u);
    IRECT all{0, 0, 1870, 1150};
    // The live-resize background fills the given area with 0xFF191919.
    e.resize->DrawLiveResizeBackground(e.editor, &all);
    EXPECT_EQ(buffer->PixelAt(0, 0), 0xFF191919u);
    EXPECT_EQ(buffer->PixelAt(1869, 1149), 0xFF191919u);

    e.resize->OnMouseUp(1870, 1150, &left);
    EXPECT_FALSE(e.resize->IsLiveResizing());
    // Releasing ends live resizing but keeps the shared scale at 2.0.
    EXPECT_EQ(IEffectGUIResize::SharedScale(), 2.0);
}

// An editor that records what it copies to the window and answers the copies with copyResult.
class CopyRecordingEditor : public TestEditor {
public:
    using TestEditor::TestEditor;
    // Records each rectangle copied to the window and returns copyResult as the copy's answer.
    bool CopyToScreen(IRECT* rect) override {
        copies.push_back(*rect);
        return copyResult;
    }
    std::vector<IRECT> copies;
    bool copyResult = true;
};

TEST_F(ResizeHandle, WhileLiveResizingTheEditorDrawsOnlyTheBackground) {
    CopyRecordingEditor* editor = nullptr;
    ResizableEditor e(
        {{10, 20, 110, 70}},
        [](IEffectGUIResize& r) {
            r.SetSharedScaleMode(true);
            r.SetProportionalScaling(true);
        },
        [&](IEffectBase* plug) { return editor = new CopyRecordingEditor(plug); });
    auto* control = dynamic_cast<TestControl*>(e.Control(1));
    ASSERT_NE(control, nullptr);
    IMouseState left;
    left.L = true;
    e.resize->OnMouseDown(930, 570, &left);
    ASSERT_TRUE(e.resize->IsLiveResizing());

    Raster_SysBitmap* buffer = e.editor->GetBackBuffer();
    Raster_Clear(buffer, 0xFF000000u);
    // The control is left dirty, so the checks below show that drawing during live resize neither
    // draws nor cleans it.
    control->SetDirty(false);
    IRECT area{10, 20, 110, 70};
    // A failing copy shows that Draw's result is the copy's answer.
    editor->copyResult = false;
    EXPECT_FALSE(e.editor->Draw(&area)); // the copy's answer
    // During live resize the whole editor is copied, not the requested area.
    EXPECT_EQ(editor->copies, (std::vector<IRECT>{{0, 0, 935, 575}}));
    EXPECT_EQ(buffer->PixelAt(0, 0), 0xFF191919u);
    EXPECT_EQ(buffer->PixelAt(934, 574), 0xFF191919u);
    EXPECT_EQ(control->draws, 0);
    EXPECT_TRUE(control->IsDirty()); // nothing is cleaned either

    // Released, the controls in the area are drawn and only the area is copied.
    e.resize->OnMouseUp(930, 570, &left);
    ASSERT_FALSE(e.resize->IsLiveResizing());
    editor->copies.clear();
    editor->copyResult = true;
    // After release, normal drawing draws the dirty control once and copies only the area.
    EXPECT_TRUE(e.editor->Draw(&area));
    EXPECT_EQ(control->draws, 1);
    EXPECT_EQ(editor->copies, (std::vector<IRECT>{area}));
}

TEST_F(ResizeHandle, ReopenNoticeWhenAnotherInstanceChangedTheSharedScale) {
    auto shared = [](IEffectGUIResize& r) {
        r.SetSharedScaleMode(true);
        r.SetProportionalScaling(true);
        r.SetScaleLimits(0.5, 3.0);
    };
    // Two instances with the same shared-scale settings, both opened at scale 1.0, so neither
    // needs the notice yet.
    ResizableEditor first({}, shared);
    ResizableEditor second({}, shared);
    first.resize->OnEditorOpen();
    second.resize->OnEditorOpen();
    EXPECT_FALSE(second.resize->IsDirty());

    IMouseState left;
    left.L = true;
    first.resize->OnMouseDown(930, 570, &left);
    // Dragging the first to 1870 x 1150 sets the shared scale to 2.0.
    first.resize->OnMouseDrag(1870, 1150, 5, 5, &left);
    first.resize->OnMouseUp(1870, 1150, &left);
    EXPECT_TRUE(IEffectGUIResize::SharedScaleChanged());

    // The second, still drawn at 1.0, is marked dirty and shows the notice over its whole editor.
    EXPECT_TRUE(second.resize->IsDirty());
    EXPECT_TRUE(second.resize->IsNoticeShowing());
    EXPECT_EQ(second.resize->GetDrawRECT(), (IRECT{0, 0, 935, 575}));
    // The notice replaces the handle: no drag, no resize cursor.
    second.resize->OnMouseOver(10, 10, nullptr);
    EXPECT_NE(platform::headless::CurrentCursorShape(), platform::CursorShape::SizeNorthWestSouthEast);
    // While the notice shows, the drag does nothing: the base width stays 935.
    second.Drag(1200, 800);
    EXPECT_EQ(second.resize->BaseWidth(), 935.0);

    Raster_SysBitmap* buffer = second.editor->GetBackBuffer();
    Raster_Clear(buffer, 0xFF000000u);
    ASSERT_TRUE(second.resize->Draw(second.editor));
    EXPECT_EQ(buffer->PixelAt(2, 2), 0xFF191919u);
    EXPECT_EQ(buffer->PixelAt(934, 574), 0xFF191919u);
    int brightPixels = 0;
    for (int32_t y = 0; y < 575; ++y) {
        for (int32_t x = 0; x < 935; ++x) {
            brightPixels += Brightness(buffer->PixelAt(x, y)) > 0xC0 ? 1 : 0;
        }
    }
    // More than 500 pixels brighter than 0xC0 count as the white text drawn over the grey
    // background.
    EXPECT_GT(brightPixels, 500); // the two lines of white text
    // The text size is 77 at the default width.
    ITextStyle notice;
    // The notice's text style; a cached font of this size shows the notice drew its text at 77.
    std::strcpy(notice.face, "Arial");
    notice.size = 77;
    notice.style = ITextStyle::kStyleItalic;
    EXPECT_NE(FindCachedFont(&notice), nullptr);

    // Reopening at the shared scale takes the new size and ends the notice.
    second.resize->OnEditorOpen();
    EXPECT_FALSE(second.resize->IsNoticeShowing());
    EXPECT_EQ(second.resize->GUIScale(), 2.0);
    EXPECT_EQ(second.editor->Width(), 1870);
    EXPECT_FALSE(IEffectGUIResize::SharedScaleChanged());
    EXPECT_FALSE(second.resize->IsDirty());

    // At twice the default width the notice's text is 154 high.
    first.resize->OnMouseDown(1860, 1140, &left);
    first.resize->OnMouseDrag(935, 575, -5, -5, &left);
    first.resize->OnMouseUp(935, 575, &left);
    ASSERT_TRUE(second.resize->IsDirty());
    second.resize->Draw(second.editor);
    notice.size = 154;
    EXPECT_NE(FindCachedFont(&notice), nullptr);
}

TEST_F(ResizeHandle, NoNoticeForAScaleWithinTheTolerance) {
    ResizableEditor first({}, [](IEffectGUIResize& r) {
        r.SetSharedScaleMode(true);
        r.SetProportionalScaling(true);
        // The upper scale limit lies just 5e-11 above 1.0, so the drag is held there.
        r.SetScaleLimits(0.5, 1.0 + 5e-11);
    });
    // The second sets only shared-scale mode and stays at scale 1.0.
    ResizableEditor second({}, [](IEffectGUIResize& r) { r.SetSharedScaleMode(true); });
    first.resize->OnEditorOpen();
    second.resize->OnEditorOpen();
    IMouseState left;
    left.L = true;
    first.resize->OnMouseDown(930, 570, &left);
    first.resize->OnMouseDrag(1870, 1150, 5, 5, &left); // held at 1 + 5e-11
    first.resize->OnMouseUp(1870, 1150, &left);
    ASSERT_TRUE(IEffectGUIResize::SharedScaleChanged());
    EXPECT_EQ(IEffectGUIResize::SharedScale(), 1.0 + 5e-11);
    // The flag is set, but a difference of 5e-11 from the second's scale is too small to mark it
    // dirty or show the notice.
    EXPECT_FALSE(second.resize->IsDirty());
    EXPECT_FALSE(second.resize->IsNoticeShowing());
}

} // namespace
