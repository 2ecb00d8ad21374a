/*
 * Tests of mouse and keyboard delivery in the headless binding: hit testing to the topmost visible
 * child in client coordinates, mouse capture, double clicks by time, distance and button, leave
 * and hover notices timed against the scripted clock, and focus with key state. Each test makes
 * children of the fixture's host and checks what they received through MessagesOf. Times pass only
 * through headless::AdvanceClock, so hover and double-click timing are exact.
 */
#include "RecordingWindow.h"

#include "platform/Headless.h"
#include "platform/Input.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

namespace platform::testing {
namespace {

using Input = WindowFixture;

TEST_F(Input, MouseGoesToTheTopmostWindowUnderThePointerWithClientCoordinates) {
    WindowHandle lower = Child(0, 0, 100, 100);
    WindowHandle upper = Child(50, 50, 100, 100);
    // Made without StyleVisible, so although it covers the whole host it takes no input.
    WindowHandle hidden =
        CreateChildWindow("Recording", "", StyleChild, 0, 0, 400, 300, host, nullptr, nullptr);
    // (60,70) lies in both lower and upper; upper, made later, is on top and gets it at 60-50,
    // 70-50 = (10,20).
    headless::Click(host, 60, 70);
    ASSERT_EQ(MessagesOf(upper, MsgLeftButtonDown).size(), 1u);
    EXPECT_EQ(PointX(MessagesOf(upper, MsgLeftButtonDown)[0].second), 10);
    EXPECT_EQ(PointY(MessagesOf(upper, MsgLeftButtonDown)[0].second), 20);
    EXPECT_TRUE(MessagesOf(lower, MsgLeftButtonDown).empty());
    EXPECT_TRUE(MessagesOf(hidden, MsgLeftButtonDown).empty());
    // (300,10) is outside every child, so the host itself gets the press.
    headless::Click(host, 300, 10);
    EXPECT_EQ(MessagesOf(host, MsgLeftButtonDown).size(), 1u);
}

TEST_F(Input, CaptureTakesEveryMouseMessageEvenOutsideTheWindow) {
    WindowHandle window = Child(0, 0, 50, 50);
    headless::MoveMouse(window, 10, 10);
    headless::PressButton(KeyLeftButton);
    // Capture is taken after the press; the move outside, the wheel turn and the release all go to
    // window, and since window sits at the host's origin its client x for the move is 300.
    SetCapture(window);
    headless::MoveMouse(host, 300, 250);
    headless::TurnWheel(-120);
    headless::ReleaseButton(KeyLeftButton);
    // Two moves: the one to (10,10) before capture and the captured drag.
    ASSERT_EQ(MessagesOf(window, MsgMouseMove).size(), 2u);
    const Received drag = MessagesOf(window, MsgMouseMove)[1];
    EXPECT_EQ(PointX(drag.second), 300);
    // The left button is still held during the drag, so its state bit is set in the first
    // parameter.
    EXPECT_EQ(drag.first & KeyStateLeftButton, KeyStateLeftButton);
    ASSERT_EQ(MessagesOf(window, MsgMouseWheel).size(), 1u);
    EXPECT_EQ(WheelDelta(MessagesOf(window, MsgMouseWheel)[0].first), -120);
    EXPECT_EQ(MessagesOf(window, MsgLeftButtonUp).size(), 1u);
    EXPECT_TRUE(MessagesOf(host, MsgLeftButtonUp).empty());
    ReleaseCapture();
    // With capture released the host gets its own click again.
    headless::Click(host, 300, 250);
    EXPECT_EQ(MessagesOf(host, MsgLeftButtonUp).size(), 1u);
}

TEST_F(Input, QuickSecondPressIsADoubleClickForClassesThatAskForIt) {
    struct Case {
        VirtualKey button;
        unsigned down, doubleClick;
    };
    for (const Case c : {Case{KeyLeftButton, MsgLeftButtonDown, MsgLeftDoubleClick},
                         Case{KeyRightButton, MsgRightButtonDown, MsgRightDoubleClick},
                         Case{KeyMiddleButton, MsgMiddleButtonDown, MsgMiddleDoubleClick}}) {
        // The log is cleared for each button and the clock moved on by 1000 ms, so the previous
        // case's last press is too old to pair with this one.
        Log().clear();
        headless::AdvanceClock(1000);
        headless::Click(host, 10, 10, c.button);
        headless::AdvanceClock(100);
        // 100 ms later and 2 and 1 pixels away counts as a double click; the third press, another
        // 100 ms on, is a plain press because the pair is already used, giving 2 downs and 1
        // double click.
        headless::Click(host, 12, 11, c.button);
        headless::AdvanceClock(100);
        headless::Click(host, 12, 11, c.button); // a third press starts over
        EXPECT_EQ(MessagesOf(host, c.down).size(), 2u);
        EXPECT_EQ(MessagesOf(host, c.doubleClick).size(), 1u);
    }
    // Too slow, too far or another button: two plain presses.
    Log().clear();
    headless::AdvanceClock(1000);
    headless::Click(host, 10, 10);
    // Just past kDoubleClickMs: plain. The press at (30,10) is 20 pixels away: plain. The right
    // press follows a left one: plain. That makes three left downs.
    headless::AdvanceClock(input::kDoubleClickMs + 1);
    headless::Click(host, 10, 10);
    headless::Click(host, 30, 10);
    headless::Click(host, 30, 10, KeyRightButton);
    EXPECT_EQ(MessagesOf(host, MsgLeftButtonDown).size(), 3u);
    EXPECT_EQ(MessagesOf(host, MsgRightButtonDown).size(), 1u);
    EXPECT_TRUE(MessagesOf(host, MsgLeftDoubleClick).empty());
}

TEST_F(Input, ClassesWithoutDoubleClicksGetPlainPresses) {
    // The Plain class is registered without asking for double clicks, so two quick presses at one
    // spot arrive as two button-downs.
    RegisterWindowClass({"Plain", 0, RecordingProcedure, nullptr, CursorShape::Arrow});
    WindowHandle window =
        CreateChildWindow("Plain", "", StyleChild | StyleVisible, 0, 0, 50, 50, host, nullptr, nullptr);
    headless::Click(window, 5, 5);
    headless::Click(window, 5, 5);
    EXPECT_EQ(MessagesOf(window, MsgLeftButtonDown).size(), 2u);
    DestroyWindow(window);
    UnregisterWindowClass("Plain", nullptr);
}

TEST_F(Input, LeaveAndHoverNoticesComeOnceWhenAskedFor) {
    WindowHandle window = Child(0, 0, 50, 50);
    headless::MoveMouse(window, 10, 10);
    headless::MoveMouse(host, 200, 200);
    // No leave notice comes before TrackMouse asks for one.
    EXPECT_TRUE(MessagesOf(window, MsgMouseLeave).empty()); // not asked for
    headless::MoveMouse(window, 10, 10);
    // Hover is due after 400 ms without movement, so it arrives at 399+1 and not again during the
    // next 1000 ms.
    TrackMouse(window, TrackLeave | TrackHover, 400);
    headless::AdvanceClock(399);
    EXPECT_TRUE(MessagesOf(window, MsgMouseHover).empty());
    headless::AdvanceClock(1);
    EXPECT_EQ(MessagesOf(window, MsgMouseHover).size(), 1u);
    headless::AdvanceClock(1000);
    EXPECT_EQ(MessagesOf(window, MsgMouseHover).size(), 1u);
    // Leaving sends one leave notice and ends tracking, so entering and leaving again without a
    // new TrackMouse sends none.
    headless::MoveMouse(host, 200, 200);
    headless::MoveMouse(window, 10, 10);
    headless::MoveMouse(host, 200, 200);
    EXPECT_EQ(MessagesOf(window, MsgMouseLeave).size(), 1u);
}

TEST_F(Input, MovingRestartsTheHoverTime) {
    WindowHandle window = Child(0, 0, 50, 50);
    headless::MoveMouse(window, 10, 10);
    TrackMouse(window, TrackHover, 100);
    headless::AdvanceClock(90);
    // The move at 90 ms restarts the 100 ms wait, so nothing has come at 180 ms and one notice
    // comes at 190 ms.
    headless::MoveMouse(window, 11, 10);
    headless::AdvanceClock(90);
    EXPECT_TRUE(MessagesOf(window, MsgMouseHover).empty());
    headless::AdvanceClock(10);
    EXPECT_EQ(MessagesOf(window, MsgMouseHover).size(), 1u);
}

TEST_F(Input, KeysGoToTheFocusWindowAndUpdateTheKeyState) {
    WindowHandle window = Child(0, 0, 50, 50);
    // No window has focus yet, so the child gets no key.
    headless::PressKey(KeyA);
    EXPECT_TRUE(MessagesOf(window, MsgKeyDown).empty());
    // SetFocus returns the window that had focus before, none here.
    EXPECT_EQ(SetFocus(window), nullptr);
    EXPECT_EQ(MessagesOf(window, MsgSetFocus).size(), 1u);
    headless::PressKey(KeyAlt);
    EXPECT_TRUE(IsKeyDown(KeyAlt));
    headless::ReleaseKey(KeyAlt);
    EXPECT_FALSE(IsKeyDown(KeyAlt));
    ASSERT_EQ(MessagesOf(window, MsgKeyDown).size(), 1u);
    // The first parameter of a key-down is the virtual key.
    EXPECT_EQ(MessagesOf(window, MsgKeyDown)[0].first, KeyAlt);
    EXPECT_EQ(MessagesOf(window, MsgKeyUp).size(), 1u);
    SetFocus(host);
    // Moving focus back to the host sends window a kill-focus message.
    EXPECT_EQ(MessagesOf(window, MsgKillFocus).size(), 1u);
}

TEST_F(Input, ModifiersAppearInTheKeyStateBits) {
    headless::PressKey(KeyShift);
    headless::PressKey(KeyControl);
    headless::MoveMouse(host, 5, 5);
    headless::PressButton(KeyRightButton);
    const auto downs = MessagesOf(host, MsgRightButtonDown);
    ASSERT_EQ(downs.size(), 1u);
    // Held modifiers appear together with the button's bit on the press; on release only the
    // modifier bits remain.
    EXPECT_EQ(downs[0].first, KeyStateRightButton | KeyStateShift | KeyStateControl);
    headless::ReleaseButton(KeyRightButton);
    EXPECT_EQ(MessagesOf(host, MsgRightButtonUp)[0].first, KeyStateShift | KeyStateControl);
}

} // namespace
} // namespace platform::testing
