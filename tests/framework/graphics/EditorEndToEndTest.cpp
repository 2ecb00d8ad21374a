// The editor window on the headless backend, from the host's parent window to the window's pixels.

#include "EditorWindowFixture.h"

using namespace platform;

namespace {

// Fills the full 935x575 background control; the knob's colour differs so each pixel shows which
// control drew it.
constexpr uint32_t kBackground = 0xFF202020;
constexpr uint32_t kKnob = 0xFFFF7F00;

// The background control is bound to no parameter (-1) and the knob to parameter 0; the tests
// expect the knob's colour at (150,150), where the two overlap.
struct EndToEnd : EditorWindowFixture {
    PaintedKnob* background = nullptr;
    PaintedKnob* knob = nullptr;

    void SetUp() override {
        EditorWindowFixture::SetUp();
        background = new PaintedKnob(plug.get(), IRECT{0, 0, 935, 575}, -1, kBackground);
        editor->AttachControl(background);
        knob = new PaintedKnob(plug.get(), IRECT{100, 100, 200, 200}, 0, kKnob);
        editor->AttachControl(knob);
    }
};

TEST_F(EndToEnd, DirtyControlAppearsInTheWindowAfterTheTimerFires) {
    WindowHandle window = Open();
    // The window shows nothing before the timer's first tick.
    EXPECT_EQ(headless::WindowPixel(window, 150, 150), 0u);
    headless::AdvanceClock(8);
    EXPECT_EQ(headless::WindowPixel(window, 150, 150), kKnob);
    EXPECT_EQ(headless::WindowPixel(window, 10, 10), kBackground);
    EXPECT_EQ(headless::WindowPixel(window, 934, 574), kBackground);

    // A later change shows on the next tick, and only where the dirty control lies.
    knob->colour = 0xFF00FF00;
    background->colour = 0xFF0000FF; // changed but not dirty: not repainted outside the knob's area
    knob->SetDirty(false);
    // Seven clock units after the last paint the old colour remains; the eighth brings the
    // repaint.
    headless::AdvanceClock(7);
    EXPECT_EQ(headless::WindowPixel(window, 150, 150), kKnob);
    headless::AdvanceClock(1);
    EXPECT_EQ(headless::WindowPixel(window, 150, 150), 0xFF00FF00u);
    // The background's new colour never shows outside the knob, because only the knob was marked
    // dirty.
    EXPECT_EQ(headless::WindowPixel(window, 10, 10), kBackground);
}

TEST_F(EndToEnd, ClickAndDragReachTheControlAndThePlugInsParameter) {
    WindowHandle window = Open();
    headless::AdvanceClock(8);
    headless::MoveMouse(window, 150, 180);
    headless::PressButton(KeyLeftButton);
    headless::MoveMouse(window, 152, 130); // 50 pixels up: half the knob's height at gearing 1
    headless::ReleaseButton(KeyLeftButton);
    // 50 pixels over a knob 100 high gives exactly 0.5.
    EXPECT_NEAR(knob->GetValue(), 0.5, 1e-12);
    // The parameter's step of 0.001 allows a small difference from the control's value.
    EXPECT_NEAR(plug->ParameterAt(0)->Value(), 0.5, 1e-3);
    EXPECT_EQ(PlugEvents(), (std::vector<std::string>{"begin 0", "perform 0 0.5", "end 0"}));
    // Dragging with the pointer outside the window still reaches the captured knob.
    headless::MoveMouse(window, 150, 150);
    headless::PressButton(KeyLeftButton);
    // The pointer ends far below the knob in the host window, and the value stops at its lower
    // bound, 0.0.
    headless::MoveMouse(host, 1100, 790);
    headless::ReleaseButton(KeyLeftButton);
    EXPECT_EQ(knob->GetValue(), 0.0);
    EXPECT_EQ(PlugEvents().back(), "end 0");
}

TEST_F(EndToEnd, PopupMenuChoiceComesBackAsTheChosenItem) {
    WindowHandle window = Open();
    IMenu menu;
    menu.AddItem("Mono");
    menu.AddItem("Stereo");
    IMenu surround;
    menu.AddItem("Surround")->submenu = &surround;
    surround.AddItem("5.1");
    surround.AddItem("7.1");
    std::vector<std::string> shown;
    // The responder sees only the top-level entries, and its return of 4 picks the submenu's
    // second item.
    headless::SetMenuResponder([&](const std::vector<MenuEntry>& entries, Point) {
        for (const MenuEntry& e : entries)
            shown.push_back(e.text);
        return 4; // "7.1"
    });
    IRECT rect{100, 100, 200, 120};
    IMenu* chosen = editor->ShowPopupMenu(menu, &rect);
    EXPECT_EQ(shown, (std::vector<std::string>{"Mono", "Stereo", "Surround"}));
    // The result is the submenu that holds the choice; its chosenItem is 1 while the top menu
    // keeps -1.
    ASSERT_EQ(chosen, &surround);
    EXPECT_EQ(surround.chosenItem, 1);
    EXPECT_EQ(menu.chosenItem, -1);
    // The repaint after the menu restores the window's pixels.
    headless::AdvanceClock(8);
    EXPECT_EQ(headless::WindowPixel(window, 150, 150), kKnob);
}

TEST_F(EndToEnd, TwoEditorWindowsRegisterTheClassOnceAndDrawIndependently) {
    RecordingPlug otherPlug(ApiKind::Vst3, 1);
    IGraphicsWin other(&otherPlug);
    other.CreateBackBuffer();
    other.AttachControl(new PaintedKnob(&otherPlug, IRECT{0, 0, 935, 575}, -1, 0xFF112233));
    WindowHandle first = Open();
    WindowHandle second = other.OpenWindow(host);
    ASSERT_NE(second, nullptr);
    // Two editor windows, yet the window class is registered once.
    EXPECT_EQ(headless::WindowClassRegistrations("IEffectWndClass"), 1);
    headless::AdvanceClock(8);
    EXPECT_EQ(headless::WindowPixel(first, 150, 150), kKnob);
    EXPECT_EQ(headless::WindowPixel(second, 150, 150), 0xFF112233u);
    other.CloseWindow();
    // The class stays registered while one editor window is open and goes with the last one.
    EXPECT_TRUE(IsWindowClassRegistered(IGraphicsWin::kWindowClassName, nullptr));
    editor->CloseWindow();
    EXPECT_FALSE(IsWindowClassRegistered(IGraphicsWin::kWindowClassName, nullptr));
}

TEST_F(EndToEnd, ResizedEditorDrawsIntoItsNewBackBuffer) {
    WindowHandle window = Open();
    headless::AdvanceClock(8);
    editor->Resize(1200, 700);
    background->SetDrawRECT(IRECT{0, 0, 1200, 700});
    // Pixels past the old 935x575 size can only come from the resized back buffer.
    knob->SetDrawRECT(IRECT{1000, 600, 1100, 680}); // beyond the old size
    editor->MarkAllControlsDirty();
    headless::AdvanceClock(8);
    EXPECT_EQ(editor->GetBackBuffer()->GetWidth(), 1200);
    EXPECT_EQ(headless::WindowPixel(window, 1050, 650), kKnob);
    EXPECT_EQ(headless::WindowPixel(window, 1199, 10), kBackground);
}

} // namespace
