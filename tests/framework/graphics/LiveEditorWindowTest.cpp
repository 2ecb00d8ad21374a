// The live layout editor in an editor window on the headless backend, driven by mouse and key scripts.
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphicsWin.h"
#include "framework/graphics/LiveEditor.h"
#include "platform/Headless.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "tests/framework/graphics/LiveEditorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr VirtualKey KeyLetter(char letter) {
    return static_cast<VirtualKey>(KeyA + (letter - 'A'));
}

class LiveEditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Install();
        RegisterWindowClass({"Host", 0, DefaultWindowProcedure, nullptr, CursorShape::Arrow});
        host = CreateChildWindow("Host", "host", StyleVisible, 0, 0, 1200, 800, nullptr, nullptr, nullptr);
        headless::SetMenuResponder([this](const std::vector<MenuEntry>& entries, Point) {
            menus.push_back(entries);
            for (const MenuEntry& entry : entries) {
                if (entry.text == menuChoice) {
                    return entry.id;
                }
            }
            return -1;
        });
    }
    void TearDown() override {
        plug.reset();
        DestroyWindow(host);
        UnregisterWindowClass("Host", nullptr);
    }

    // The test plug-in (a VST2 one, so that right clicks reach controls) with the standard probes, its
    // editor open in the host window.
    void Build(bool withResize, bool switchOn = true) {
        plug = std::make_unique<ResizeTestEffect>(ApiKind::Vst2);
        editor = new IGraphicsWin(plug.get());
        resize = nullptr;
        if (withResize) {
            resize = new IEffectGUIResize(plug.get(), editor);
            plug->SetGUIResize(resize);
        }
        AttachProbes(plug.get(), editor, StandardProbes(), &log);
        if (resize) {
            TwoViewModes(*resize, 1.0);
        }
        plug->AttachEditor(editor);
        editor->HandleMouseOver(true);
        editor->LiveEdit().enabled = switchOn;
        live = plug->GetLiveEditor();
        window = editor->OpenWindow(host);
        ASSERT_NE(window, nullptr);
        if (resize) {
            resize->OnEditorOpen();
        }
        SetFocus(window);
        Pass();
    }
    void StartEditing() {
        Key('E');
        ASSERT_TRUE(editor->LiveEdit().editing);
    }

    // One timer tick: the editor draws, and with it the live editor runs a pass.
    void Pass() { headless::AdvanceClock(9); }
    void Key(char letter) {
        headless::PressKey(KeyLetter(letter));
        headless::ReleaseKey(KeyLetter(letter));
        Pass();
    }
    void Press(int x, int y, VirtualKey button = KeyLeftButton) {
        // Presses of one button closer together than the double-click time would make a double click.
        const uint64_t now = headless::Now();
        if (now < lastPress + input::kDoubleClickMs + 1) {
            headless::AdvanceClock(static_cast<unsigned>(lastPress + input::kDoubleClickMs + 1 - now));
        }
        headless::MoveMouse(window, x, y);
        headless::PressButton(button);
        lastPress = headless::Now();
        Pass();
    }
    void MoveTo(int x, int y) {
        headless::MoveMouse(window, x, y);
        Pass();
    }
    void Release(VirtualKey button = KeyLeftButton) {
        headless::ReleaseButton(button);
        Pass();
    }
    void Drag(int x1, int y1, int x2, int y2) {
        Press(x1, y1);
        MoveTo((x1 + x2) / 2, (y1 + y2) / 2);
        MoveTo(x2, y2);
        Release();
    }
    // A right press at (x, y) that chooses the menu item with this text.
    void Choose(int x, int y, const std::string& item) {
        menuChoice = item;
        Press(x, y, KeyRightButton);
        Release(KeyRightButton);
        menuChoice.clear();
    }
    IControl* Probe(int attachIndex) const {
        return live->AttachOrder().at(static_cast<std::size_t>(attachIndex));
    }
    // Whether some pixel of the back buffer in the rectangle (inclusive) has the colour.
    bool AnyPixel(const IRECT& r, uint32_t colour) const {
        for (int y = r.T; y <= r.B; ++y) {
            for (int x = r.L; x <= r.R; ++x) {
                if (editor->GetBackBuffer()->PixelAt(x, y) == colour) {
                    return true;
                }
            }
        }
        return false;
    }
    const MenuEntry& Entry(const std::vector<MenuEntry>& entries, const std::string& text) const {
        auto found =
            std::find_if(entries.begin(), entries.end(), [&](const MenuEntry& e) { return e.text == text; });
        EXPECT_NE(found, entries.end()) << text;
        return *found;
    }

    TemporaryHome home;
    TemporaryWorkingDirectory folder;
    WindowHandle host = nullptr;
    WindowHandle window = nullptr;
    std::unique_ptr<ResizeTestEffect> plug;
    IGraphicsWin* editor = nullptr;
    IEffectGUIResize* resize = nullptr;
    LiveEditor* live = nullptr;
    std::vector<std::string> log;
    std::vector<std::vector<MenuEntry>> menus;
    std::string menuChoice;
    uint64_t lastPress = 0;
};

TEST_F(LiveEditorWindow, WithTheSwitchOffInputReachesTheControlsAndNothingIsWritten) {
    Build(false, false);
    // The attach-time layout is recorded all the same: one entry per control.
    EXPECT_EQ(live->AttachOrder().size(), 5u);
    EXPECT_EQ(live->AttachDrawRects().at(3), (IRECT{100, 300, 200, 350}));
    EXPECT_EQ(live->AttachTargetRects().at(3), (IRECT{110, 310, 190, 340}));
    EXPECT_EQ(live->AttachVisible(), (std::vector<bool>{true, true, true, true, false}));

    headless::MoveMouse(window, 150, 125);
    Key('E');
    Drag(150, 125, 170, 135);
    Press(350, 125, KeyRightButton);
    Pass();
    Release(KeyRightButton);

    EXPECT_FALSE(editor->LiveEdit().editing);
    EXPECT_EQ(log, (std::vector<std::string>{"c1 key 19", "c1 down", "c1 drag", "c1 drag", "c1 up",
                                             "c2 right-down", "c2 up"}));
    EXPECT_EQ(Probe(1)->GetDrawRECT(), (IRECT{100, 100, 200, 150}));
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(folder.Files().empty());
}

TEST_F(LiveEditorWindow, KeyETogglesEditingWhichMovesControlsInsteadOfReachingThem) {
    Build(false);
    headless::MoveMouse(window, 150, 125);
    StartEditing();
    log.clear();

    Drag(150, 125, 170, 135);
    EXPECT_EQ(Probe(1)->GetDrawRECT(), (IRECT{120, 110, 220, 160}));
    EXPECT_EQ(Probe(1)->GetTargetRECT(), (IRECT{120, 110, 220, 160}));
    EXPECT_TRUE(log.empty()) << log.front();
    const std::string header = folder.ReadHeader();
    EXPECT_NE(header.find("pGraphics->GetControl(1)->SetDrawRECT(IRECT(120, 110, 220, 160)); \n"),
              std::string::npos);

    // The outline of a control is drawn dashed over it while editing.
    EXPECT_TRUE(AnyPixel({120, 110, 220, 110}, live->bothColour.ToPixel()));

    Key('E');
    EXPECT_FALSE(editor->LiveEdit().editing);
    Press(150, 125);
    Release();
    EXPECT_EQ(log, (std::vector<std::string>{"c1 key 19", "c1 down", "c1 up"}));
}

TEST_F(LiveEditorWindow, RectangleModesPickAndMoveTheirOwnRectangle) {
    Build(false);
    StartEditing();
    IControl* c3 = Probe(3);

    // Mode 0 picks only controls whose rectangles are equal: the press lands on the background.
    Drag(150, 325, 170, 335);
    EXPECT_EQ(c3->GetDrawRECT(), (IRECT{100, 300, 200, 350}));
    EXPECT_EQ(c3->GetTargetRECT(), (IRECT{110, 310, 190, 340}));

    Key('D');
    EXPECT_EQ(editor->LiveEdit().rectMode, 1);
    Drag(150, 325, 160, 330);
    EXPECT_EQ(c3->GetDrawRECT(), (IRECT{110, 305, 210, 355}));
    EXPECT_EQ(c3->GetTargetRECT(), (IRECT{110, 310, 190, 340}));

    Key('T');
    EXPECT_EQ(editor->LiveEdit().rectMode, 2);
    Drag(150, 325, 140, 325);
    EXPECT_EQ(c3->GetDrawRECT(), (IRECT{110, 305, 210, 355}));
    EXPECT_EQ(c3->GetTargetRECT(), (IRECT{100, 310, 180, 340}));

    // With Shift the letters pick the mode shown by the band and the magnet; the rectangle mode stays.
    headless::PressKey(KeyShift);
    headless::MoveMouse(window, 700, 500); // a mouse-over takes Shift into the editor's copy
    Key('B');
    headless::ReleaseKey(KeyShift);
    headless::MoveMouse(window, 710, 500);
    EXPECT_EQ(editor->LiveEdit().rectMode, 2);
    EXPECT_EQ(live->ShownMode(), 0);

    // The letters act with editing off as well, and every key is consumed by the next pass (which comes with
    // the next redraw).
    Key('E');
    Key('D');
    editor->MarkAllControlsDirty();
    Pass();
    EXPECT_EQ(editor->LiveEdit().rectMode, 1);
    EXPECT_EQ(editor->LiveEdit().lastKey, -1);
}

TEST_F(LiveEditorWindow, TheGripResizesBothRectanglesAndShowsTheResizeCursor) {
    Build(false);
    StartEditing();
    MoveTo(197, 147);
    EXPECT_EQ(headless::CurrentCursorShape(), CursorShape::SizeNorthWestSouthEast);
    MoveTo(150, 125);
    EXPECT_EQ(headless::CurrentCursorShape(), CursorShape::Arrow);

    Drag(197, 147, 217, 167);
    EXPECT_EQ(Probe(1)->GetDrawRECT(), (IRECT{100, 100, 220, 170}));
    EXPECT_EQ(Probe(1)->GetTargetRECT(), (IRECT{100, 100, 220, 170}));

    // In mode 1 the grip of control 3 sits on its drawing rectangle and resizes only that one.
    Key('D');
    Drag(197, 347, 207, 352);
    EXPECT_EQ(Probe(3)->GetDrawRECT(), (IRECT{100, 300, 210, 355}));
    EXPECT_EQ(Probe(3)->GetTargetRECT(), (IRECT{110, 310, 190, 340}));
}

TEST_F(LiveEditorWindow, MovesSnapToTheGridTowardsZeroUnlessAltIsHeld) {
    struct Case {
        int32_t grid;
        bool alt;
        IRECT expected;
    };
    // A move by (-107, -87) takes control 1 from (100, 100) to (-7, 13).
    const Case cases[] = {
        {10, false, {0, 10, 100, 60}}, {10, true, {-7, 13, 93, 63}}, {1, false, {-7, 13, 93, 63}},
        {0, false, {-7, 13, 93, 63}}, // below 2 pixels the grid does not snap (and divides by nothing)
        {-4, false, {-7, 13, 93, 63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "grid " << c.grid << (c.alt ? " with Alt" : ""));
        plug.reset();
        Build(false);
        editor->LiveEdit().gridSize = c.grid;
        StartEditing();
        if (c.alt) {
            headless::PressKey(KeyAlt);
        }
        Drag(150, 125, 43, 38);
        headless::ReleaseKey(KeyAlt);
        EXPECT_EQ(Probe(1)->GetDrawRECT(), c.expected);
    }
}

TEST_F(LiveEditorWindow, TheGridIsDrawnFromTheMenu) {
    Build(false);
    editor->LiveEdit().gridSize = 10;
    StartEditing();
    Choose(800, 50, "Show Grid");
    EXPECT_TRUE(live->ShowsGrid());
    Pass();
    // Lines every 10 pixels lighten the background there and nowhere between.
    const Raster_SysBitmap* pixels = editor->GetBackBuffer();
    EXPECT_NE(pixels->PixelAt(800, 45), LayoutBackground::kColour);
    EXPECT_EQ(pixels->PixelAt(805, 45), LayoutBackground::kColour);
    EXPECT_NE(pixels->PixelAt(805, 40), LayoutBackground::kColour);

    Choose(800, 50, "Hide Grid");
    EXPECT_FALSE(live->ShowsGrid());
}

TEST_F(LiveEditorWindow, TheContextMenuOpensOncePerRightPressWithItsGreyedItems) {
    Build(false);
    StartEditing();

    // On a control: the single-selection items are available.
    Press(150, 125, KeyRightButton);
    Pass();
    Pass();
    Release(KeyRightButton);
    ASSERT_EQ(menus.size(), 1u);
    std::vector<std::string> texts;
    for (const MenuEntry& entry : menus[0]) {
        texts.push_back(entry.kind == MenuEntry::Kind::Separator ? "-" : entry.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Undo",
                                               "Redo",
                                               "-",
                                               "Reset Control Position",
                                               "Reset Control Size",
                                               "Merge Draw and Target IRECT",
                                               "-",
                                               "Hide Control",
                                               "-",
                                               "Bring to Front",
                                               "Send to Back",
                                               "-",
                                               "Bring Forward",
                                               "Send Backward",
                                               "-",
                                               "Deselect",
                                               "Show Grid",
                                               "Show Mouse Coordinates",
                                               "-",
                                               "Reset View to Default",
                                               "-",
                                               "Delete Control !!!"}));
    const std::vector<std::string> single = {"Reset Control Position", "Reset Control Size", "Hide Control",
                                             "Bring to Front",         "Send to Back",       "Bring Forward",
                                             "Send Backward",          "Delete Control !!!"};
    for (const std::string& text : single) {
        EXPECT_EQ(Entry(menus[0], text).flags & MenuItemGreyed, 0u) << text;
    }
    EXPECT_NE(Entry(menus[0], "Merge Draw and Target IRECT").flags & MenuItemGreyed, 0u);
    EXPECT_NE(Entry(menus[0], "Deselect").flags & MenuItemGreyed, 0u);
    EXPECT_EQ(Entry(menus[0], "Undo").flags & MenuItemGreyed, 0u);
    EXPECT_EQ(live->Selected(), 1);

    // On the background nothing is selected: they are greyed, and "Show Control" stands for the toggle.
    Press(800, 50, KeyRightButton);
    Release(KeyRightButton);
    ASSERT_EQ(menus.size(), 2u);
    for (const std::string& text : single) {
        const std::string shown = text == "Hide Control" ? "Show Control" : text;
        EXPECT_NE(Entry(menus[1], shown).flags & MenuItemGreyed, 0u) << shown;
    }

    // Control 3's rectangles differ: in mode 1 it can be picked and merged.
    Key('D');
    Choose(150, 325, "Merge Draw and Target Rect");
    EXPECT_EQ(Probe(3)->GetDrawRECT(), (IRECT{110, 310, 190, 340}));
    EXPECT_EQ(Probe(3)->GetTargetRECT(), (IRECT{110, 310, 190, 340}));
}

TEST_F(LiveEditorWindow, AReleaseTakenByTheMenuLeavesNoControlPickedForTheNextPress) {
    Build(false);
    StartEditing();
    // As the X11 menu does: it takes the pointer, and the right button comes up without reaching the editor.
    headless::SetMenuResponder([this](const std::vector<MenuEntry>& entries, Point) {
        menus.push_back(entries);
        ReleaseCapture();
        headless::MoveMouse(host, 1100, 700);
        headless::ReleaseButton(KeyRightButton);
        return -1;
    });
    Press(150, 125, KeyRightButton);
    Pass();
    ASSERT_EQ(menus.size(), 1u);

    // The next press picks the control under it and drags it from where it was pressed.
    Drag(350, 125, 370, 135);
    EXPECT_EQ(Probe(1)->GetDrawRECT(), (IRECT{100, 100, 200, 150}));
    EXPECT_EQ(Probe(2)->GetDrawRECT(), (IRECT{320, 110, 420, 160}));
    EXPECT_EQ(menus.size(), 1u);
}

TEST_F(LiveEditorWindow, LayerOrderVisibilityAndResetsFromTheMenu) {
    Build(false);
    StartEditing();
    IControl* c1 = Probe(1);

    Choose(150, 125, "Bring to Front");
    EXPECT_EQ(editor->GetControl(4), c1);
    EXPECT_EQ(c1->ListIndex(), 4);
    Choose(150, 125, "Send Backward");
    EXPECT_EQ(editor->GetControl(3), c1);
    Choose(150, 125, "Send to Back");
    EXPECT_EQ(editor->GetControl(1), c1);
    // Already the lowest editable layer: nothing moves.
    Choose(150, 125, "Send Backward");
    EXPECT_EQ(editor->GetControl(1), c1);
    Choose(150, 125, "Bring Forward");
    EXPECT_EQ(editor->GetControl(2), c1);

    Choose(150, 125, "Hide Control");
    EXPECT_TRUE(c1->IsHidden());
    Choose(150, 125, "Show Control");
    EXPECT_FALSE(c1->IsHidden());

    Drag(150, 125, 180, 145);
    Drag(227, 167, 247, 177); // the grip: 120 x 60
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{130, 120, 250, 180}));
    Choose(160, 130, "Reset Control Position");
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{100, 100, 220, 160}));
    Choose(160, 130, "Reset Control Size");
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{100, 100, 200, 150}));

    // Reset View: every control back in its attach position with its attach-time rectangles and visibility.
    Drag(350, 125, 450, 225);
    Choose(450, 225, "Bring to Front");
    Choose(550, 425, "Show Control"); // control 4 starts hidden
    EXPECT_FALSE(Probe(4)->IsHidden());
    Choose(800, 50, "Reset View to Default");
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(editor->GetControl(i), Probe(i)) << i;
        EXPECT_EQ(Probe(i)->GetDrawRECT(), live->AttachDrawRects().at(static_cast<std::size_t>(i))) << i;
    }
    EXPECT_TRUE(Probe(4)->IsHidden());
}

TEST_F(LiveEditorWindow, DeletingAsksFirstHidesTheControlListsItAndUndoBringsItBack) {
    Build(false);
    StartEditing();
    IControl* c2 = Probe(2);

    headless::SetMessageBoxAnswer(2); // Cancel
    Choose(350, 125, "Delete Control !!!");
    ASSERT_EQ(headless::MessageBoxCalls().size(), 1u);
    const headless::MessageBoxCall& call = headless::MessageBoxCalls()[0];
    EXPECT_EQ(call.caption, "Warning!!!");
    EXPECT_EQ(call.type, 1);
    EXPECT_EQ(
        call.text.rfind(
            "If you confirm this dialog, you need to delete control number 2\n(class LayoutReadout).\n\n"
            "Delete control from plugin constructor immediately",
            0),
        0u);
    EXPECT_FALSE(c2->IsHidden());
    EXPECT_TRUE(live->Deleted().empty());

    headless::SetMessageBoxAnswer(1); // OK
    Choose(350, 125, "Delete Control !!!");
    EXPECT_TRUE(c2->IsHidden());
    EXPECT_EQ(live->Deleted(), (std::vector<int32_t>{2}));
    EXPECT_EQ(live->Selected(), -1);
    // The banner darkens the top-left corner; a deleted control can no longer be moved.
    EXPECT_NE(editor->GetBackBuffer()->PixelAt(2, 2), LayoutBackground::kColour);
    Drag(350, 125, 380, 125);
    EXPECT_EQ(c2->GetDrawRECT(), (IRECT{300, 100, 400, 150}));

    Choose(800, 50, "Undo");
    EXPECT_FALSE(c2->IsHidden());
    EXPECT_TRUE(live->Deleted().empty());
    Pass();
    EXPECT_EQ(editor->GetBackBuffer()->PixelAt(2, 2), LayoutBackground::kColour);
}

TEST_F(LiveEditorWindow, DeletingAndUndoingWithAResizingLayerCoverEveryViewModeAndKeepTheBaseSize) {
    Build(true);
    StartEditing();
    resize->SetBaseWidthWithinLimits(1200.0);
    resize->SetBaseHeightWithinLimits(700.0);

    headless::SetMessageBoxAnswer(1);
    Choose(350, 125, "Delete Control !!!");
    EXPECT_TRUE(Probe(2)->IsHidden());
    EXPECT_EQ(resize->Layout(1).hidden.at(2).Get(), 1);
    EXPECT_EQ(resize->CurrentViewMode(), 0);
    EXPECT_EQ(resize->BaseWidth(), 1200.0);
    EXPECT_EQ(resize->BaseHeight(), 700.0);
    // The deleted control is left out of the generated section of each view mode.
    const std::string header = folder.ReadHeader();
    EXPECT_EQ(header.find("class LayoutReadout"), std::string::npos);

    Choose(800, 50, "Undo");
    EXPECT_FALSE(Probe(2)->IsHidden());
    EXPECT_EQ(resize->Layout(1).hidden.at(2).Get(), 0);
    EXPECT_EQ(resize->BaseWidth(), 1200.0);
    EXPECT_EQ(resize->BaseHeight(), 700.0);
    EXPECT_NE(folder.ReadHeader().find("// class LayoutReadout 2"), std::string::npos);
}

TEST_F(LiveEditorWindow, UndoAndRedoWalkThroughTheDrags) {
    Build(false);
    StartEditing();
    IControl* c1 = Probe(1);
    const IRECT a{100, 100, 200, 150};
    const IRECT b{110, 100, 210, 150};
    const IRECT c{120, 100, 220, 150};

    // Undo with an empty history only clears the selection.
    Choose(150, 125, "Undo");
    EXPECT_EQ(c1->GetDrawRECT(), a);
    EXPECT_EQ(live->Selected(), -1);

    // Pressing and releasing without moving takes no snapshot.
    Press(150, 125);
    Release();
    EXPECT_TRUE(live->UndoStacks().empty());

    Drag(150, 125, 160, 125);
    Drag(160, 125, 170, 125);
    EXPECT_EQ(c1->GetDrawRECT(), c);
    const std::vector<std::pair<std::string, IRECT>> steps = {
        {"Undo", b}, {"Undo", a}, {"Undo", a}, {"Redo", b},
        {"Redo", c}, {"Redo", c}, {"Undo", b}, {"Redo", c},
    };
    for (const auto& [item, expected] : steps) {
        Choose(800, 50, item);
        EXPECT_EQ(c1->GetDrawRECT(), expected) << item;
        EXPECT_EQ(c1->GetTargetRECT(), expected) << item;
    }

    // A new drag after an undo drops the undone state.
    Choose(800, 50, "Undo");
    Drag(160, 125, 160, 135);
    const IRECT d{110, 110, 210, 160};
    EXPECT_EQ(c1->GetDrawRECT(), d);
    Choose(800, 50, "Redo");
    EXPECT_EQ(c1->GetDrawRECT(), d);
    Choose(800, 50, "Undo");
    EXPECT_EQ(c1->GetDrawRECT(), b);
}

TEST_F(LiveEditorWindow, EachViewModeKeepsItsOwnHistory) {
    Build(true);
    StartEditing();
    IControl* c1 = Probe(1);
    auto select = [&](int32_t mode) {
        resize->SelectViewMode(mode);
        resize->RestoreControlOrder();
        resize->ApplyViewModeLayout();
        Pass();
    };

    Drag(150, 125, 160, 125); // view mode 0: 10 to the right
    select(1);
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{100, 100, 200, 150}));
    Drag(150, 125, 150, 145); // view mode 1: 20 down
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{100, 120, 200, 170}));

    Choose(800, 50, "Undo");
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{100, 100, 200, 150}));
    select(0);
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{110, 100, 210, 150}));
    Choose(800, 50, "Undo");
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{100, 100, 200, 150}));
    Choose(800, 50, "Redo");
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{110, 100, 210, 150}));
    select(1);
    Choose(800, 50, "Redo");
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{100, 120, 200, 170}));

    // The generated file holds both view modes' sections.
    const std::string header = folder.ReadHeader();
    EXPECT_NE(header.find("LiveEditSetLayout(0, 1, 1, IRECT(110, 100, 210, 150)"), std::string::npos);
    EXPECT_NE(header.find("LiveEditSetLayout(1, 1, 1, IRECT(100, 120, 200, 170)"), std::string::npos);
}

TEST_F(LiveEditorWindow, ARubberBandGroupsWholeControlsWhichThenMoveTogether) {
    Build(false);
    StartEditing();
    IControl* c1 = Probe(1);
    IControl* c2 = Probe(2);
    auto band = [&](int x1, int y1, int x2, int y2) {
        headless::PressKey(KeyControl);
        Press(x1, y1);
        MoveTo(x2, y2);
        Release();
        headless::ReleaseKey(KeyControl);
    };

    // Control 1 lies only partly inside: no group.
    band(90, 90, 150, 400);
    EXPECT_TRUE(live->GroupMembers().empty());
    EXPECT_EQ(live->GroupMarker(), LiveEditor::kEmptyMarker);

    band(90, 90, 410, 160);
    EXPECT_EQ(live->GroupMembers(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(live->GroupMarker(), (IRECT{100, 100, 400, 150}));
    Pass();
    EXPECT_TRUE(AnyPixel({100, 100, 400, 100}, live->groupColour.ToPixel()));

    // A press inside the group drags it; both rectangles of both members move.
    Drag(250, 125, 280, 145);
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{130, 120, 230, 170}));
    EXPECT_EQ(c2->GetTargetRECT(), (IRECT{330, 120, 430, 170}));
    EXPECT_EQ(live->GroupMarker(), (IRECT{130, 120, 430, 170}));
    Choose(800, 50, "Undo");
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{100, 100, 200, 150}));
    EXPECT_EQ(c2->GetDrawRECT(), (IRECT{300, 100, 400, 150}));

    // Undo ended the group; a press outside a new group ends it too.
    band(90, 90, 410, 160);
    EXPECT_FALSE(live->GroupMembers().empty());
    Press(800, 500);
    Release();
    EXPECT_EQ(live->GroupMarker(), LiveEditor::kEmptyMarker);

    // In mode 1 a group drag moves only the drawing rectangles.
    Key('D');
    band(90, 90, 410, 160);
    Drag(250, 125, 260, 125);
    EXPECT_EQ(c1->GetDrawRECT(), (IRECT{110, 100, 210, 150}));
    EXPECT_EQ(c1->GetTargetRECT(), (IRECT{100, 100, 200, 150}));
    // A change of the rectangle mode ends the group.
    Key('T');
    EXPECT_EQ(live->GroupMarker(), LiveEditor::kEmptyMarker);
}

TEST_F(LiveEditorWindow, TheMagnetAlignsWithNeighboursAndDrawsItsGuide) {
    struct Case {
        int32_t distance;
        int32_t left; // where the move would put control 2's left edge
        int32_t expectedLeft;
        bool guide;
    };
    const Case cases[] = {
        {0, 200, 200, true}, // exactly on control 1's right edge: a guide, no move
        {0, 203, 203, false},
        {5, 203, 200, true},
        {5, 197, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << ", left " << c.left);
        plug.reset();
        Build(false);
        editor->LiveEdit().magnetDistance = c.distance;
        StartEditing();
        headless::PressKey(KeyShift);
        Press(350, 125);
        MoveTo(350 + (c.left - 300) / 2, 175);
        MoveTo(350 + (c.left - 300), 225);
        // While the button is held the vertical guide runs from control 1's middle to control 2's, at x =
        // 200, also through the gap between the two controls where nothing else is drawn.
        EXPECT_EQ(AnyPixel({200, 160, 200, 180}, live->bothColour.ToPixel()), c.guide);
        Release();
        headless::ReleaseKey(KeyShift);
        EXPECT_EQ(Probe(2)->GetDrawRECT(), (IRECT{c.expectedLeft, 200, c.expectedLeft + 100, 250}));
    }
}

TEST_F(LiveEditorWindow, TheSelectionLabelNamesTheControlAndItsRectangle) {
    Build(false);
    StartEditing();
    Press(150, 125, KeyRightButton);
    Release(KeyRightButton);
    Pass();
    // The label box sits above the control, filled with the half-transparent label background.
    const uint32_t above = editor->GetBackBuffer()->PixelAt(102, 90);
    EXPECT_NE(above, LayoutBackground::kColour);
    EXPECT_EQ(editor->GetBackBuffer()->PixelAt(102, 80), LayoutBackground::kColour);
}

} // namespace
