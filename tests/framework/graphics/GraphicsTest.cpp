/*
 * Tests the editor's control list, redraw pass, mouse and key routing, value passing and prompts
 * through recording doubles. Each test builds a plug-in and an editor that write controls' and
 * editor's events into one shared event log. A test drives the editor's entry points and then
 * compares that log, or the controls' state, with the expected result. Where behaviour differs by
 * input, a table of cases runs the same steps once per row on a fresh rig.
 */
#include "EditorTestDoubles.h"

#include "framework/IParameter.h"
#include "platform/Raster.h"
#include "tests/TestLocale.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A plug-in with an editor; controls log into the plug-in's event log.
struct Rig {
    // Both the plug-in's own events and the editor's go to plug.log, so one log records the whole
    // sequence.
    explicit Rig(ApiKind api = ApiKind::Vst2) : plug(api), editor(&plug, &plug.log) {}

    // The editor takes ownership: it deletes attached controls when it is destroyed, as the
    // destruction test shows. The returned pointer is valid for as long as the rig lives.
    RecordingControl* Add(const IRECT& rect, int32_t param = -1, const std::string& name = "") {
        auto* control = new RecordingControl(&plug, rect, param, &plug.log, name);
        editor.AttachControl(control);
        return control;
    }
    // The cast holds only for controls created by Add or as RecordingControl elsewhere in a test.
    RecordingControl* At(int32_t index) { return static_cast<RecordingControl*>(editor.GetControl(index)); }

    // Names in list order; also checks that every control knows its position.
    std::string Order() {
        std::string order;
        for (int32_t i = 0; i < editor.GetNControls(); ++i) {
            EXPECT_EQ(At(i)->ListIndex(), i);
            // Separator only between names, e.g. "a b c".
            order += (i ? " " : "") + At(i)->name;
        }
        return order;
    }

    // Cleans each control twice. A control that requested a redraw is drawn on two consecutive
    // ticks, so one clean can leave it dirty. The log is then cleared so that assertions only see
    // later events.
    void CleanAll() {
        for (int32_t i = 0; i < editor.GetNControls(); ++i) {
            editor.GetControl(i)->SetClean();
            editor.GetControl(i)->SetClean();
        }
        plug.log.clear();
    }

    // One redraw tick of the window: find the dirty area and paint it.
    bool Tick() {
        IRECT area;
        // Nothing dirty means no paint and false; otherwise the result is Draw's, which reports
        // the copy step.
        if (!editor.FindDirtyArea(area)) {
            return false;
        }
        return editor.Draw(&area);
    }

    // Declared before editor: members are built in declaration order, and the editor's constructor
    // takes &plug and &plug.log.
    RecordingPlug plug;
    RecordingGraphics editor;
};

TEST(GraphicsControlListTest, AttachNumbersControlsAndTheIndexFollowsReordering) {
    Rig rig;
    rig.Add({0, 0, 10, 10}, -1, "a");
    auto* b = new RecordingControl(&rig.plug, {0, 0, 10, 10}, -1, &rig.plug.log, "b");
    // The reference follows b's position: it reads 1 now and 3 after b is moved from 1 to 3,
    // giving order a c d b.
    const int32_t& indexOfB = rig.editor.AttachControl(b);
    rig.Add({0, 0, 10, 10}, -1, "c");
    rig.Add({0, 0, 10, 10}, -1, "d");
    EXPECT_EQ(indexOfB, 1);
    EXPECT_EQ(rig.Order(), "a b c d");

    rig.editor.MoveControlLayer(1, 3);
    EXPECT_EQ(indexOfB, 3);
    EXPECT_EQ(rig.editor.GetControl(3), b);
    // Indices past the end and negative indices give nullptr.
    EXPECT_EQ(rig.editor.GetControl(4), nullptr);
    EXPECT_EQ(rig.editor.GetControl(-1), nullptr);

    // Attaching null returns -1 and leaves the count at 4.
    EXPECT_EQ(rig.editor.AttachControl(nullptr), -1);
    EXPECT_EQ(rig.editor.GetNControls(), 4);
}

TEST(GraphicsControlListTest, LayerMovesAndSwapsStayWithinTheirLimits) {
    struct Case {
        bool guiResize;
        bool swap;
        int32_t a, b;
        const char* order;
    };
    // With six controls, the background (index 0) never moves and no control is moved onto it.
    // Out-of-range indices change nothing. E.g. move 5 to 1 gives "a f b c d e". With GUI
    // resizing, only indices 1 and 2 can move, so move 2 to 3 and swap 1 to 5 do nothing.
    const Case cases[] = {
        {false, false, 5, 1, "a f b c d e"},
        {false, false, 1, 4, "a c d e b f"},
        {false, false, 0, 2, "a b c d e f"},
        {false, false, 2, 0, "a b c d e f"},
        {false, false, 1, 6, "a b c d e f"},
        {false, false, -1, 1, "a b c d e f"},
        {false, true, 1, 5, "a f c d e b"},
        {false, true, 0, 1, "a b c d e f"},
        {false, true, 5, 6, "a b c d e f"},
        // With the GUI-resizing layer the background and its last three controls never move.
        {true, false, 1, 2, "a c b d e f"},
        {true, false, 2, 1, "a c b d e f"},
        {true, false, 2, 3, "a b c d e f"},
        {true, false, 3, 1, "a b c d e f"},
        {true, false, 0, 1, "a b c d e f"},
        {true, true, 1, 2, "a c b d e f"},
        {true, true, 1, 5, "a b c d e f"},
        {true, true, 3, 4, "a b c d e f"},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.guiResize) {
            // Set before the controls are added, so the resizing layer's limits apply to all six.
            rig.plug.PretendGUIResize(&rig.editor);
        }
        for (const char* name : {"a", "b", "c", "d", "e", "f"}) {
            rig.Add({0, 0, 10, 10}, -1, name);
        }
        if (c.swap) {
            rig.editor.SwapControlLayers(c.a, c.b);
        } else {
            rig.editor.MoveControlLayer(c.a, c.b);
        }
        EXPECT_EQ(rig.Order(), c.order)
            << (c.swap ? "swap " : "move ") << c.a << " " << c.b << (c.guiResize ? " with GUI resizing" : "");
    }
}

TEST(GraphicsControlListTest, ReplaceControlPutsAPointerWithoutDeletingTheOldOne) {
    Rig rig;
    rig.Add({0, 0, 10, 10}, -1, "a");
    RecordingControl* old = rig.Add({0, 0, 10, 10}, -1, "b");
    auto* replacement = new RecordingControl(&rig.plug, {0, 0, 10, 10}, -1, &rig.plug.log, "x");
    rig.editor.ReplaceControl(1, replacement);
    // Index 2 is past the end of a two-control list, so this call is ignored.
    rig.editor.ReplaceControl(2, old); // no such index
    EXPECT_EQ(rig.editor.GetControl(1), replacement);
    EXPECT_EQ(rig.editor.GetNControls(), 2);
    EXPECT_EQ(replacement->ListIndex(), 0); // callers renumber
    rig.editor.RenumberControls();
    EXPECT_EQ(rig.Order(), "a x");
    // The empty log shows that no control was deleted; the old one is still this test's to delete.
    EXPECT_EQ(rig.plug.log, EventLog{});
    delete old;
}

TEST(GraphicsControlListTest, DestructionDeletesKeyCatcherThenControlsFromLastToFirst) {
    // The log is declared outside the scope so it outlives the editor that writes the delete
    // events.
    EventLog log;
    {
        RecordingPlug plug;
        RecordingGraphics editor(&plug, &log);
        for (const char* name : {"a", "b", "c"}) {
            editor.AttachControl(new RecordingControl(&plug, {0, 0, 1, 1}, -1, &log, name));
        }
        editor.SetKeyCatcher(new RecordingControl(&plug, {0, 0, 1, 1}, -1, &log, "catcher"));
    }
    // The key catcher goes first, then the controls in reverse order of attachment.
    EXPECT_EQ(log, (EventLog{"delete catcher", "delete c", "delete b", "delete a"}));
}

TEST(GraphicsRedrawTest, DirtyAreaIsTheUnionOfDirtyControlsIncludingHiddenOnes) {
    Rig rig;
    rig.Add({0, 0, 10, 10});
    rig.Add({50, 50, 60, 60});
    rig.Add({100, 100, 110, 120});
    RecordingControl* hidden = rig.Add({300, 5, 310, 15});
    rig.CleanAll();

    IRECT area{1, 2, 3, 4};
    // With nothing dirty, the area passed in is left untouched.
    EXPECT_FALSE(rig.editor.FindDirtyArea(area));
    EXPECT_EQ(area, (IRECT{1, 2, 3, 4}));

    rig.At(0)->SetDirty(false);
    rig.At(2)->SetDirty(false);
    area = {};
    EXPECT_TRUE(rig.editor.FindDirtyArea(area));
    // Union of {0,0,10,10} and {100,100,110,120}; the clean control between them adds nothing.
    EXPECT_EQ(area, (IRECT{0, 0, 110, 120}));

    hidden->Hide(true);
    area = {200, 200, 201, 201};
    // The result is also joined with the area passed in. The right edge 310 comes from the hidden
    // control, which Hide marked dirty, and the bottom edge 201 comes from the incoming area.
    EXPECT_TRUE(rig.editor.FindDirtyArea(area));
    EXPECT_EQ(area, (IRECT{0, 0, 310, 201}));
}

TEST(GraphicsRedrawTest, PendingPushFlagsMarkAndPushOnEveryCheck) {
    Rig rig;
    RecordingControl* control = rig.Add({0, 0, 10, 10}, 2);
    control->SetValue(0.5);
    rig.CleanAll();
    // While a push flag is pending, every dirty check marks the control again and sends its value
    // to the plug-in. The flag is not consumed, so two checks give two performs.
    control->Extras().pendingPushFlags = 1;
    IRECT area;
    EXPECT_TRUE(rig.editor.FindDirtyArea(area));
    control->SetClean();
    EXPECT_TRUE(rig.editor.FindDirtyArea(area));
    EXPECT_EQ(rig.plug.log, (EventLog{"perform 2 0.5", "perform 2 0.5"}));
}

TEST(GraphicsRedrawTest, DrawRedrawsEveryShownControlOverlappingTheArea) {
    Rig rig;
    RecordingControl* first = rig.Add({0, 0, 10, 10}, -1, "first");
    RecordingControl* between = rig.Add({50, 50, 60, 60}, -1, "between");
    RecordingControl* second = rig.Add({100, 100, 110, 120}, -1, "second");
    RecordingControl* outside = rig.Add({200, 0, 210, 10}, -1, "outside");
    RecordingControl* hidden = rig.Add({20, 20, 30, 30}, -1, "hidden");
    rig.CleanAll();
    first->SetDirty(false);
    second->SetDirty(false);
    hidden->Hide(true);
    hidden->SetClean(); // keep only the plain mark

    // Every shown control overlapping the dirty area is drawn, even the clean one between the
    // dirty ones. The hidden control overlaps but is not drawn, and only that area is copied.
    EXPECT_TRUE(rig.Tick());
    EXPECT_EQ(rig.plug.log, (EventLog{"draw first", "draw between", "draw second", "copy 0 0 110 120"}));
    // A full pass leaves every control clean, including ones outside the area and hidden ones.
    for (RecordingControl* control : {first, between, second, outside, hidden}) {
        EXPECT_FALSE(control->IsDirty()) << control->name;
    }
    EXPECT_EQ(rig.editor.GetDrawArea(), (IRECT{0, 0, 110, 120}));
}

TEST(GraphicsRedrawTest, TouchingTheAreaCountsOnlyAlongItsRightAndBottomEdges) {
    Rig rig;
    RecordingControl* right = rig.Add({20, 10, 30, 20}, -1, "right"); // L = area R
    RecordingControl* below = rig.Add({10, 20, 20, 30}, -1, "below"); // T = area B
    RecordingControl* left = rig.Add({0, 10, 10, 20}, -1, "left");    // R = area L
    RecordingControl* above = rig.Add({10, 0, 20, 10}, -1, "above");  // B = area T
    rig.CleanAll();
    // Area {10,10,20,20}: controls starting at its right or bottom edge (20) count as touching it,
    // while those ending at its left or top edge (10) do not.
    IRECT area{10, 10, 20, 20};
    rig.editor.Draw(&area);
    EXPECT_EQ(right->draws, 1);
    EXPECT_EQ(below->draws, 1);
    EXPECT_EQ(left->draws, 0);
    EXPECT_EQ(above->draws, 0);
}

TEST(GraphicsRedrawTest, PartialPaintLeavesControlsOutsideItDirty) {
    Rig rig;
    RecordingControl* inside = rig.Add({0, 0, 10, 10}, -1, "inside");
    RecordingControl* elsewhere = rig.Add({50, 50, 60, 60}, -1, "elsewhere");
    RecordingControl* hiddenElsewhere = rig.Add({70, 70, 80, 80}, -1, "hidden");
    rig.CleanAll();
    inside->SetDirty(false);
    elsewhere->SetDirty(false);
    hiddenElsewhere->Hide(true);

    IRECT exposed{0, 0, 20, 20}; // e.g. a window uncovered in part
    // An explicit area only cleans what it covers; controls outside it stay dirty for the next
    // tick.
    rig.editor.Draw(&exposed);
    EXPECT_FALSE(inside->IsDirty());
    EXPECT_TRUE(elsewhere->IsDirty());
    EXPECT_TRUE(hiddenElsewhere->IsDirty());

    rig.plug.log.clear();
    EXPECT_TRUE(rig.Tick());
    // The next area {50,50,80,80} includes the hidden control, but only the shown one is drawn.
    EXPECT_EQ(rig.plug.log, (EventLog{"draw elsewhere", "copy 50 50 80 80"}));
}

TEST(GraphicsRedrawTest, ControlsThatCanNeverShowAreCleanedByAnyPass) {
    Rig rig;
    // Added without CleanAll, so both start dirty.
    RecordingControl* beyond = rig.Add({2000, 0, 2010, 10}, -1, "beyond"); // editor is 935 x 575
    RecordingControl* empty = rig.Add({0, 0, 0, 0}, -1, "empty");
    IRECT area{0, 0, 10, 10};
    // A pass over an unrelated area still cleans controls that lie outside the editor or have an
    // empty rectangle, without drawing them.
    rig.editor.Draw(&area);
    EXPECT_FALSE(beyond->IsDirty());
    EXPECT_FALSE(empty->IsDirty());
    EXPECT_EQ(beyond->draws + empty->draws, 0);
    IRECT next;
    EXPECT_FALSE(rig.editor.FindDirtyArea(next));
}

TEST(GraphicsRedrawTest, DrawWithoutControlsCopiesNothingAndReportsCopyResults) {
    Rig rig;
    IRECT area{0, 0, 10, 10};
    // With no controls, Draw succeeds and copies nothing.
    EXPECT_TRUE(rig.editor.Draw(&area));
    EXPECT_TRUE(rig.plug.log.empty());

    rig.Add({0, 0, 10, 10}, -1, "a");
    rig.editor.copyResult = false;
    // Draw returns the copy step's result.
    EXPECT_FALSE(rig.editor.Draw(&area));
    EXPECT_EQ(rig.plug.log, (EventLog{"draw a", "copy 0 0 10 10"}));
}

TEST(GraphicsRedrawTest, ChangesThatRequestARedrawAreDrawnOnTwoConsecutiveTicks) {
    struct Case {
        const char* name;
        std::function<void(RecordingControl*)> change;
        std::vector<int32_t> drawsPerTick;
    };
    // A changed value from either side is drawn on two ticks in a row, a plain mark on one.
    // Setting the value it already has (0.2) draws nothing.
    const Case cases[] = {
        {"value from user", [](RecordingControl* c) { c->TakeValueFromUser(0.7); }, {1, 1, 0}},
        {"value from plug", [](RecordingControl* c) { c->TakeValueFromPlug(0.7); }, {1, 1, 0}},
        {"plain mark", [](RecordingControl* c) { c->SetDirty(false); }, {1, 0, 0}},
        {"unchanged value", [](RecordingControl* c) { c->TakeValueFromUser(0.2); }, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Rig rig;
        RecordingControl* control = rig.Add({0, 0, 10, 10}, 1, "c");
        control->TakeValueFromPlug(0.2); // the first value from the plug-in only sets the default
        rig.CleanAll();
        c.change(control);
        for (size_t tick = 0; tick < c.drawsPerTick.size(); ++tick) {
            const int32_t before = control->draws;
            rig.Tick();
            EXPECT_EQ(control->draws - before, c.drawsPerTick[tick]) << c.name << ", tick " << tick;
        }
    }
}

TEST(GraphicsMouseTest, HitSearchTakesTheTopmostShownUngreyedControl) {
    Rig rig;
    RecordingControl* below = rig.Add({0, 0, 100, 100}, -1, "below");
    RecordingControl* above = rig.Add({0, 0, 50, 50}, -1, "above");
    IMouseState left{.L = true};

    // The topmost hit is the one with the highest index, so "above" captures at index 1.
    rig.editor.OnMouseDown(10, 10, &left);
    EXPECT_EQ(rig.editor.GetMouseCapture(), 1);
    above->Hide(true);
    // Hidden, "above" is skipped and "below" gets the press.
    rig.editor.OnMouseDown(10, 10, &left);
    above->Hide(false);
    above->SetGreyed(true);
    rig.editor.OnMouseDown(10, 10, &left);
    EXPECT_EQ(rig.editor.GetMouseCapture(), 0);
    rig.editor.OnMouseDown(200, 200, &left);
    // A press over nothing clears the capture and stores -1 as the pointer position.
    EXPECT_EQ(rig.editor.GetMouseCapture(), -1);
    EXPECT_EQ(rig.editor.GetMouseX(), -1);
    EXPECT_EQ(rig.plug.log, (EventLog{"down above", "down below", "down below"}));
    (void)below;
}

TEST(GraphicsMouseTest, ClickBeginsEditReachesControlAndReleaseEndsIt) {
    Rig rig;
    rig.Add({0, 0, 100, 100}, 1, "k");
    IMouseState left{.L = true};
    // A press on a control bound to parameter 1 begins an edit before the control sees it. The
    // press position is kept as the mouse position.
    rig.editor.OnMouseDown(10, 20, &left);
    EXPECT_EQ(rig.editor.GetMouseCapture(), 0);
    EXPECT_EQ(rig.editor.GetMouseX(), 10);
    EXPECT_EQ(rig.editor.GetMouseY(), 20);
    rig.editor.OnMouseUp(500, 500, &left); // released elsewhere: the captured control still gets it
    EXPECT_EQ(rig.editor.GetMouseCapture(), -1);
    EXPECT_EQ(rig.plug.log, (EventLog{"begin 1", "down k", "up k", "end 1"}));
}

TEST(GraphicsMouseTest, ControlThatSendsItsOwnEditsGetsNoEditFromAPress) {
    Rig rig;
    // Such a control gets no begin or end of edit, and no edit is open while it is held.
    rig.Add({0, 0, 100, 100}, 1, "k")->SetSendsOwnEdits(true);
    IMouseState left{.L = true};
    rig.editor.OnMouseDown(10, 20, &left);
    EXPECT_EQ(rig.editor.OpenEditParam(), -1);
    rig.editor.OnMouseUp(10, 20, &left);
    EXPECT_EQ(rig.plug.log, (EventLog{"down k", "up k"}));
    // Any other control's press holds its edit open until the release.
    rig.Add({100, 0, 200, 100}, 2, "other");
    rig.editor.OnMouseDown(150, 20, &left);
    EXPECT_EQ(rig.editor.OpenEditParam(), 2);
    rig.editor.OnMouseUp(150, 20, &left);
    EXPECT_EQ(rig.editor.OpenEditParam(), -1);
}

TEST(GraphicsMouseTest, RightClickFollowsTheHostInterface) {
    struct Case {
        const char* name;
        ApiKind api;
        int32_t param;
        EventLog press, release;
        int32_t captureAfterPress;
    };
    // Under VST3, a right click on a parameter control opens the host context menu at the pointer
    // instead of pressing the control, and captures nothing; the release still reaches it but ends
    // nothing. Without a parameter, or under VST2, a right click acts like a left click.
    const Case cases[] = {
        {"VST3 parameter control", ApiKind::Vst3, 1, {"context 1 5 6"}, {"up k"}, -1},
        {"VST3 control without parameter", ApiKind::Vst3, -1, {"down k"}, {"up k"}, 0},
        {"VST2 parameter control", ApiKind::Vst2, 1, {"begin 1", "down k"}, {"up k", "end 1"}, 0},
    };
    for (const Case& c : cases) {
        Rig rig(c.api);
        rig.Add({0, 0, 100, 100}, c.param, "k");
        IMouseState right{.R = true};
        rig.editor.OnMouseDown(5, 6, &right);
        EXPECT_EQ(rig.plug.log, c.press) << c.name;
        EXPECT_EQ(rig.editor.GetMouseCapture(), c.captureAfterPress) << c.name;
        rig.plug.log.clear();
        rig.editor.OnMouseUp(5, 6, &right);
        EXPECT_EQ(rig.plug.log, c.release) << c.name;
    }
}

TEST(GraphicsMouseTest, EndOfEditOnlyFollowsABeginOfEdit) {
    Rig rig;
    RecordingControl* menuControl = rig.Add({0, 0, 100, 100}, 1, "menu");
    rig.Add({200, 0, 300, 100}, 2, "other");
    menuControl->popupEditor = &rig.editor;
    IMouseState left{.L = true};

    // A release after a press on nothing ends nothing.
    rig.editor.OnMouseDown(150, 50, &left);
    rig.editor.OnMouseUp(250, 50, &left);
    EXPECT_EQ(rig.plug.log, (EventLog{"up other"}));

    // A popup menu swallows the release: the gesture ends as soon as the press has been handled.
    rig.plug.log.clear();
    rig.editor.OnMouseDown(50, 50, &left);
    // The edit ends right after the popup, within the same press, so the release sends no second
    // end.
    EXPECT_EQ(rig.plug.log, (EventLog{"begin 1", "down menu", "popup", "end 1"}));
    rig.plug.log.clear();
    rig.editor.OnMouseUp(50, 50, &left);
    EXPECT_EQ(rig.plug.log, (EventLog{"up menu"}));

    // A press whose release never came ends before the next press begins.
    menuControl->popupEditor = nullptr;
    rig.plug.log.clear();
    rig.editor.OnMouseDown(50, 50, &left);
    // The second press ends edit 1 before it begins edit 2.
    rig.editor.OnMouseDown(250, 50, &left);
    rig.editor.OnMouseUp(250, 50, &left);
    EXPECT_EQ(rig.plug.log,
              (EventLog{"begin 1", "down menu", "end 1", "begin 2", "down other", "up other", "end 2"}));
}

TEST(GraphicsMouseTest, DoubleClickIsASecondPressOnlyWhereTheControlAsksForIt) {
    struct Case {
        bool asMouseDown;
        bool capture;
        EventLog clickLog, releaseLog;
    };
    // A control that treats a double click as a press is captured and the call returns true.
    // Otherwise it gets a double-click event, nothing is captured and the call returns false; in
    // both cases the release reaches it.
    const Case cases[] = {
        {true, true, {"down k"}, {"up k"}},       // no edit begun, so none is ended
        {false, false, {"dblclick k"}, {"up k"}}, // the default is negative: nothing pushed
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.Add({0, 0, 10, 10}, -1, "background");
        rig.Add({20, 20, 40, 40}, 1, "k")->SetDoubleClickAsMouseDown(c.asMouseDown);
        IMouseState left{.L = true};
        EXPECT_EQ(rig.editor.OnMouseDoubleClick(25, 25, &left), c.capture);
        EXPECT_EQ(rig.editor.GetMouseCapture(), c.capture ? 1 : -1);
        EXPECT_EQ(rig.plug.log, c.clickLog);
        rig.plug.log.clear();
        rig.editor.OnMouseUp(25, 25, &left);
        EXPECT_EQ(rig.plug.log, c.releaseLog);

        rig.plug.log.clear();
        // Over nothing: false and no event.
        EXPECT_FALSE(rig.editor.OnMouseDoubleClick(500, 500, &left));
        EXPECT_TRUE(rig.plug.log.empty());
    }
}

TEST(GraphicsMouseTest, WheelReachesTheCapturedControlEvenAfterThePointerLeftIt) {
    Rig rig;
    rig.Add({0, 0, 100, 100}, -1, "a");
    rig.Add({200, 0, 300, 100}, -1, "b");
    IMouseState left{.L = true};
    rig.editor.OnMouseDown(50, 50, &left);
    // While captured, the wheel goes to "a" although the pointer is over "b". After the release it
    // goes to the control under the pointer, and over nothing it goes nowhere.
    rig.editor.OnMouseWheel(250, 50, &left, 2);
    rig.editor.OnMouseUp(250, 50, &left);
    rig.editor.OnMouseWheel(250, 50, nullptr, -1);
    rig.editor.OnMouseWheel(500, 500, nullptr, 3);
    EXPECT_EQ(rig.plug.log, (EventLog{"down a", "wheel a 2", "up a", "wheel b -1"}));
}

TEST(GraphicsKeyTest, KeysGoToTheControlUnderThePointerElseToTheKeyCatcher) {
    struct Case {
        const char* name;
        int32_t x, y;
        bool controlTakesKey;
        bool withCatcher;
        bool handled;
        EventLog log;
    };
    // The control under the pointer gets the key and its answer is final: the catcher is not tried
    // when it declines. Over the background (index 0) or over nothing the catcher gets it; without
    // a catcher the key is unhandled and nothing is logged.
    const Case cases[] = {
        {"control takes it", 150, 150, true, true, true, {"key k 19"}},
        {"control declines it", 150, 150, false, true, false, {"key k 19"}},
        {"over the background", 10, 10, true, true, true, {"key catcher 19"}},
        {"over nothing", 2000, 10, true, true, true, {"key catcher 19"}},
        {"over the background, no catcher", 10, 10, true, false, false, {}},
        {"over nothing, no catcher", 2000, 10, true, false, false, {}},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.Add({0, 0, 935, 575}, -1, "background");
        rig.Add({100, 100, 200, 200}, -1, "k")->keyHandled = c.controlTakesKey;
        if (c.withCatcher) {
            rig.editor.SetKeyCatcher(
                new RecordingControl(&rig.plug, {0, 0, 0, 0}, -1, &rig.plug.log, "catcher"));
        }
        EXPECT_EQ(rig.editor.OnKeyDown(c.x, c.y, KEY_ALPHA_E), c.handled) << c.name;
        EXPECT_EQ(rig.plug.log, c.log) << c.name;
    }
}

TEST(GraphicsKeyTest, TheCapturedControlGetsKeysWhereverThePointerIs) {
    Rig rig;
    rig.Add({0, 0, 935, 575}, -1, "background");
    rig.Add({100, 100, 200, 200}, -1, "k");
    IMouseState left{.L = true};
    rig.editor.OnMouseDown(150, 150, &left);
    // The captured control gets the key although the pointer is over the background.
    EXPECT_TRUE(rig.editor.OnKeyDown(10, 10, KEY_SPACE));
    EXPECT_EQ(rig.plug.log, (EventLog{"down k", "key k 0"}));
}

TEST(GraphicsMouseTest, MouseOverTracksTheControlUnderThePointer) {
    Rig rig;
    rig.Add({0, 0, 100, 100}, -1, "a");
    rig.Add({200, 0, 300, 100}, -1, "b");
    RecordingControl* greyed = rig.Add({400, 0, 500, 100}, -1, "g");
    greyed->SetGreyed(true);
    IMouseState none;

    // Mouse-over tracking is off until HandleMouseOver(true).
    EXPECT_FALSE(rig.editor.OnMouseOver(50, 50, &none)); // off until something switches it on
    EXPECT_TRUE(rig.plug.log.empty());

    rig.editor.HandleMouseOver(true);
    EXPECT_TRUE(rig.editor.OnMouseOver(50, 50, &none));
    EXPECT_TRUE(rig.editor.OnMouseOver(250, 50, &none));
    // Over nothing, the last control keeps its mouse-over index and gets no leave event.
    EXPECT_TRUE(rig.editor.OnMouseOver(350, 50, &none)); // over nothing: b gets no leave
    EXPECT_EQ(rig.editor.GetMouseOver(), 1);
    EXPECT_TRUE(rig.editor.OnMouseOver(450, 50, &none)); // greyed: skipped
    greyed->SetMouseOverWhenGreyed(true);
    EXPECT_TRUE(rig.editor.OnMouseOver(450, 50, &none));
    EXPECT_EQ(rig.editor.GetMouseOver(), 2);
    // On a change of control, the new control's "over" comes before the old one's "leave"; a
    // greyed control is only entered once it allows mouse-over while greyed.
    EXPECT_EQ(rig.plug.log, (EventLog{"over a", "over b", "leave a", "over g", "leave b"}));

    rig.plug.log.clear();
    rig.editor.OnMouseLeave();
    // Leaving the window sends a leave event to every control, in list order, and resets the index
    // to -1.
    EXPECT_EQ(rig.plug.log, (EventLog{"leave a", "leave b", "leave g"}));
    EXPECT_EQ(rig.editor.GetMouseOver(), -1);
}

TEST(GraphicsMouseTest, MouseOverGoesToTheCapturedControl) {
    Rig rig;
    rig.Add({0, 0, 100, 100}, -1, "a");
    rig.Add({200, 0, 300, 100}, -1, "b");
    rig.editor.HandleMouseOver(true);
    IMouseState left{.L = true};
    rig.editor.OnMouseDown(50, 50, &left);
    rig.editor.OnMouseOver(250, 50, &left);
    // While a control is captured it gets the mouse-over events, but the pointer position still
    // follows the pointer.
    EXPECT_EQ(rig.plug.log, (EventLog{"down a", "over a"}));
    EXPECT_EQ(rig.editor.GetMouseX(), 250);
}

TEST(GraphicsValueTest, ValuesFromThePlugReachBoundControlsAndFirstMatchingExtraEntries) {
    Rig rig;
    rig.plug.ParameterAt(2)->DefineDouble("Level", 0.0, -60.0, 30.0, 0.1);
    rig.plug.ParameterAt(3)->DefineDouble("Curve", 0.0, 0.0, 1.0, 0.01, "", "", 2.0);
    RecordingControl* bound = rig.Add({0, 0, 10, 10}, 2, "bound");
    RecordingControl* other = rig.Add({0, 0, 10, 10}, 1, "other");
    RecordingControl* shaped = rig.Add({0, 0, 10, 10}, 3, "shaped");
    RecordingControl* extras = rig.Add({0, 0, 10, 10}, -1, "extras");
    extras->AddExtraParam({0.0, 5});
    extras->AddExtraParam({0.0, 2});
    extras->AddExtraParam({0.0, 2});

    struct Case {
        int32_t param;
        double value;
        bool normalized;
        double expected;
    };
    // Plain values are normalised against the parameter's range and clamped: -15 in [-60, 30]
    // gives 45 / 90 = 0.5, 40 gives 1 and -70 gives 0. Values flagged as normalised pass through
    // unchanged.
    const Case cases[] = {
        {2, -15.0, false, 0.5},
        {2, 40.0, false, 1.0},
        {2, -70.0, false, 0.0},
        {2, 0.25, true, 0.25},
    };
    for (const Case& c : cases) {
        rig.editor.SetControlsFromPlug(c.param, c.value, c.normalized);
        EXPECT_DOUBLE_EQ(bound->GetValue(), c.expected) << c.value;
        // Only the first extra entry bound to parameter 2 (index 1) is updated; the duplicate at
        // index 2 is not.
        EXPECT_DOUBLE_EQ(extras->GetExtraParam(1)->value, c.expected) << c.value;
        EXPECT_EQ(extras->GetExtraParam(0)->value, 0.0);
        EXPECT_EQ(extras->GetExtraParam(2)->value, 0.0);
        EXPECT_EQ(other->GetValue(), 0.0);
    }
    rig.editor.SetControlsFromPlug(3, 0.25, false); // shape 2: the square root of the linear position
    EXPECT_DOUBLE_EQ(shaped->GetValue(), 0.5);
    // Parameter 99 has no definition, so nothing changes and nothing is logged.
    rig.editor.SetControlsFromPlug(99, 0.25, false); // no such parameter: nothing to normalise with
    EXPECT_TRUE(rig.plug.log.empty());
}

TEST(GraphicsValueTest, EditorValuesPushAndMarkingAllDirtyPushesNothing) {
    Rig rig;
    RecordingControl* a = rig.Add({0, 0, 10, 10}, 1, "a");
    RecordingControl* b = rig.Add({0, 0, 10, 10}, 1, "b");
    RecordingControl* c = rig.Add({0, 0, 10, 10}, 2, "c");
    rig.editor.SetControlsFromEditor(1, 0.75);
    EXPECT_EQ(a->GetValue(), 0.75);
    EXPECT_EQ(b->GetValue(), 0.75);
    EXPECT_EQ(c->GetValue(), 0.0);
    // Every control bound to parameter 1 takes the value, and each one sends it, so it is
    // performed twice.
    EXPECT_EQ(rig.plug.log, (EventLog{"perform 1 0.75", "perform 1 0.75"}));

    rig.CleanAll();
    // Marking all controls dirty sends nothing to the plug-in.
    rig.editor.MarkAllControlsDirty();
    EXPECT_TRUE(a->IsDirty() && b->IsDirty() && c->IsDirty());
    EXPECT_TRUE(rig.plug.log.empty());
}

TEST(GraphicsBackBufferTest, ResizeReplacesTheBackBufferAndTellsThePlugin) {
    Rig rig;
    // There is no back buffer until CreateBackBuffer, which sizes it to the editor (935 x 575).
    EXPECT_EQ(rig.editor.GetBackBuffer(), nullptr);
    rig.editor.CreateBackBuffer();
    ASSERT_NE(rig.editor.GetBackBuffer(), nullptr);
    EXPECT_EQ(rig.editor.GetBackBuffer()->GetWidth(), 935);
    EXPECT_EQ(rig.editor.GetBackBuffer()->GetHeight(), 575);
    const uint32_t generation = rig.editor.BackBufferGeneration();

    // A resize replaces the buffer with one of the new size, changes its generation and reports
    // the new size to the plug-in.
    rig.editor.Resize(400, 300);
    EXPECT_EQ(rig.editor.Width(), 400);
    EXPECT_EQ(rig.editor.Height(), 300);
    EXPECT_EQ(rig.editor.GetBackBuffer()->GetWidth(), 400);
    EXPECT_EQ(rig.editor.GetBackBuffer()->GetHeight(), 300);
    EXPECT_NE(rig.editor.BackBufferGeneration(), generation); // whoever draws into the pixels learns of it
    EXPECT_EQ(rig.plug.log, (EventLog{"resize 400x300"}));
}

TEST(GraphicsBackBufferTest, RectOutlineCoversAllFourEdgesInclusively) {
    Rig rig;
    rig.editor.CreateBackBuffer();
    EXPECT_TRUE(rig.editor.DrawRectOutline(COLOR_RED, {10, 20, 30, 40}));
    const Raster_SysBitmap* pixels = rig.editor.GetBackBuffer();
    const uint32_t red = COLOR_RED.ToPixel();
    struct Point {
        int x, y;
        bool set;
    };
    // For {10,20,30,40} the edges at x 10 and 30 and y 20 and 40 are set, corners included. The
    // interior and the pixels just outside stay 0 in a fresh buffer.
    const Point points[] = {
        {10, 20, true},  {30, 20, true},  {10, 40, true},  {30, 40, true},  {20, 20, true},
        {20, 40, true},  {10, 30, true},  {30, 30, true},  {20, 30, false}, {9, 30, false},
        {31, 30, false}, {20, 41, false}, {20, 19, false},
    };
    for (const Point& p : points) {
        EXPECT_EQ(pixels->PixelAt(p.x, p.y), p.set ? red : 0u) << p.x << "," << p.y;
    }
}

TEST(GraphicsPromptTest, ListParametersArePromptedWithAMenuOfTheirDisplayTexts) {
    Rig rig;
    IParameter* mode = rig.plug.ParameterAt(0);
    mode->DefineEnum("Mode", 1, 6);
    mode->AddDisplayText(0, "Mono");
    mode->AddDisplayText(2, "Stereo");
    mode->AddDisplayText(5, "5.1");
    mode->Set(2);
    RecordingControl* control = rig.Add({0, 0, 10, 10}, 0, "c");
    IRECT rect{1, 2, 3, 4};

    rig.editor.choosePopupItem = 1; // items follow the values 0, 1, 2: value 1 has no text
    rig.editor.PromptParameterEntry(control, mode, &rect);
    // Each item is "text/flags"; the current value 2 is checked and value 1 has an empty text.
    EXPECT_EQ(rig.editor.lastMenuItems,
              (std::vector<std::string>{"Mono/0", "/0", "Stereo/" + std::to_string(IMenuItem::kChecked)}));
    EXPECT_EQ(rig.editor.lastPromptRect, rect);
    // Choosing item 1 sets the control to 0.2 and performs that value.
    EXPECT_DOUBLE_EQ(control->GetValue(), 0.2);
    EXPECT_EQ(rig.plug.log, (EventLog{"popup", "perform 0 0.2"}));

    rig.plug.log.clear();
    // Choosing nothing (-1) only shows the popup: the value stays and nothing is performed.
    rig.editor.choosePopupItem = -1;
    rig.editor.PromptParameterEntry(control, mode, &rect);
    EXPECT_DOUBLE_EQ(control->GetValue(), 0.2);
    EXPECT_EQ(rig.plug.log, (EventLog{"popup"}));
}

TEST(GraphicsPromptTest, NumericParametersArePromptedWithTheirValueAsText) {
    struct Case {
        const char* name;
        std::function<void(IParameter*)> define;
        const char* text;
    };
    // The entry text has as many decimals as the step has (3.14159 with step 0.01 gives "3.14")
    // and honours a negated display. An integer parameter is cut to its whole part, so -14.7 gives
    // "-14", not rounded.
    const Case cases[] = {
        {"two decimals", [](IParameter* p) { p->DefineDouble("x", 3.14159, 0, 10, 0.01); }, "3.14"},
        {"negated display",
         [](IParameter* p) {
             p->DefineDouble("x", 3.14159, 0, 10, 0.01);
             p->SetNegateDisplay(true);
         },
         "-3.14"},
        {"integer truncated",
         [](IParameter* p) {
             p->DefineInt("n", 0, -60, 30);
             p->Set(-14.7);
         },
         "-14"},
    };
    for (const Case& c : cases) {
        Rig rig;
        IParameter* param = rig.plug.ParameterAt(0);
        c.define(param);
        RecordingControl* control = rig.Add({0, 0, 10, 10}, 0, "c");
        IRECT rect{1, 2, 3, 4};
        rig.editor.PromptParameterEntry(control, param, &rect);
        EXPECT_EQ(rig.editor.lastEntryText, c.text) << c.name;
        EXPECT_EQ(rig.plug.log, (EventLog{"text entry"})) << c.name;

        {
            // A host may run with a decimal comma; the text entry reads numbers with a point.
            CommaLocaleScope comma;
            // Only checked where the system provides such a locale.
            if (comma.Active()) {
                rig.editor.PromptParameterEntry(control, param, &rect);
                EXPECT_EQ(rig.editor.lastEntryText, c.text) << c.name << ", comma locale";
            }
        }

        rig.plug.log.clear();
        // A missing control, parameter or rectangle opens no prompt.
        rig.editor.PromptParameterEntry(nullptr, param, &rect);
        rig.editor.PromptParameterEntry(control, nullptr, &rect);
        rig.editor.PromptParameterEntry(control, param, nullptr);
        EXPECT_TRUE(rig.plug.log.empty()) << c.name;
    }
}

TEST(GraphicsPromptTest, RightClickWithPromptsEnabledOpensTheValuePrompt) {
    auto plug = std::make_unique<RecordingPlug>();
    auto* editor = new RecordingGraphics(plug.get(), &plug->log);
    plug->AttachEditor(editor); // the plug-in owns the editor from now on
    plug->ParameterAt(1)->DefineEnum("Mode", 0, 2);
    plug->ParameterAt(1)->AddDisplayText(0, "A");
    plug->ParameterAt(1)->AddDisplayText(1, "B");

    auto* numeric = new RecordingControl(plug.get(), {100, 50, 161, 70}, 0, &plug->log, "numeric");
    auto* list = new RecordingControl(plug.get(), {200, 50, 261, 70}, 1, &plug->log, "list");
    editor->AttachControl(numeric);
    editor->AttachControl(list);
    numeric->SetPromptDisabled(false);
    list->SetPromptDisabled(false);
    // Cleaned twice for the same reason as in CleanAll.
    numeric->SetClean();
    numeric->SetClean();
    plug->log.clear();

    IMouseState right{.R = true};
    editor->OnMouseDown(120, 60, &right);
    // The control is 61 x 20 at (100,50). The centred 40 x 16 box starts at 100 + 21/2, cut to
    // 110, and 50 + 2, which gives {110,52,150,68}.
    EXPECT_EQ(editor->lastPromptRect, (IRECT{110, 52, 150, 68})); // 40 x 16, centred
    EXPECT_TRUE(numeric->IsRedrawRequested());
    editor->OnMouseUp(120, 60, &right);
    // A numeric control's edit stays open until the release, with the text entry in between.
    EXPECT_EQ(plug->log, (EventLog{"begin 0", "down numeric", "text entry", "up numeric", "end 0"}));

    plug->log.clear();
    editor->OnMouseDown(220, 60, &right);
    EXPECT_EQ(editor->lastPromptRect, (IRECT{200, 50, 261, 70}));
    // A list control is prompted over its whole rectangle, and its edit ends within the press, as
    // with the popup menu above.
    EXPECT_EQ(plug->log, (EventLog{"begin 1", "down list", "popup", "end 1"}));
}

} // namespace
