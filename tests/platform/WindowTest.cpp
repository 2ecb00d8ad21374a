/*
 * Exercises the window layer on the headless backend: class registration, creation and
 * destruction, timers on a simulated clock, update regions and painting, memory device contexts,
 * resizing, posted messages and parameter packing. Most tests build on WindowFixture, whose host
 * sits at (100, 50) on the screen, and read what their windows received from the recording log.
 * headless::AdvanceClock drives the timers, and headless::WindowPixel reads back what painting
 * left on screen.
 */
#include "RecordingWindow.h"

#include "platform/DeviceContext.h"
#include "platform/Headless.h"
#include "platform/Window.h"
#include "tests/HeapInUse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace platform::testing {
namespace {

intptr_t RefuseCreation(WindowHandle, unsigned message, uintptr_t, intptr_t) {
    // Answering MsgCreate with -1 refuses creation, so CreateChildWindow returns nullptr.
    return message == MsgCreate ? -1 : 0;
}

// Stores the creation parameter as user data, as an editor window does.
intptr_t StoreParameter(WindowHandle window, unsigned message, uintptr_t first, intptr_t second) {
    if (message == MsgCreate)
        SetUserData(window, reinterpret_cast<const CreateInfo*>(second)->parameter);
    return DefaultWindowProcedure(window, message, first, second);
}

using WindowClasses = WindowFixture;

TEST_F(WindowClasses, RegisterOncePerNameAndModuleAndUnregisterOnlyWhenUnused) {
    const WindowClass cls{"Editor", ClassDoubleClicks, RecordingProcedure, nullptr, CursorShape::Arrow};
    EXPECT_TRUE(RegisterWindowClass(cls));
    // A second registration with the same name and module fails, and the backend still counts one
    // registration.
    EXPECT_FALSE(RegisterWindowClass(cls));
    EXPECT_EQ(headless::WindowClassRegistrations("Editor"), 1);
    WindowHandle window = CreateChildWindow("Editor", "", StyleChild, 0, 0, 10, 10, host, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterWindowClass("Editor", nullptr)); // a window still uses it
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterWindowClass("Editor", nullptr));
    EXPECT_FALSE(IsWindowClassRegistered("Editor", nullptr));
    EXPECT_FALSE(UnregisterWindowClass("Editor", nullptr));
    // Once unregistered, the name no longer creates windows.
    EXPECT_EQ(CreateChildWindow("Editor", "", StyleChild, 0, 0, 10, 10, host, nullptr, nullptr), nullptr);
}

TEST_F(WindowClasses, CreationFailsForMissingClassParentOrRefusal) {
    RegisterWindowClass({"Refuses", 0, RefuseCreation, nullptr, CursorShape::Arrow});
    EXPECT_EQ(CreateChildWindow("Refuses", "", StyleChild, 0, 0, 10, 10, host, nullptr, nullptr), nullptr);
    // A child style with no parent fails.
    EXPECT_EQ(CreateChildWindow("Recording", "", StyleChild, 0, 0, 10, 10, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(CreateChildWindow("Unknown", "", StyleChild, 0, 0, 10, 10, host, nullptr, nullptr), nullptr);
    // A refused window is gone and leaves its class free to be unregistered.
    EXPECT_TRUE(UnregisterWindowClass("Refuses", nullptr));
}

TEST_F(WindowClasses, CreationParameterReachesTheProcedureBeforeCreationReturns) {
    RegisterWindowClass({"Stores", 0, StoreParameter, nullptr, CursorShape::Arrow});
    int owner = 0;
    WindowHandle window = CreateChildWindow("Stores", "IEffect", StyleChild | StyleVisible, 5, 6, 70, 80,
                                            host, nullptr, &owner);
    ASSERT_NE(window, nullptr);
    // User data set while handling MsgCreate is already readable when creation returns.
    EXPECT_EQ(GetUserData(window), &owner);
    EXPECT_EQ(GetTitle(window), "IEffect");
    EXPECT_EQ(GetParent(window), host);
    EXPECT_EQ(GetRootWindow(window), host);
    // The window rect is in screen coordinates: the host at (100, 50) plus the offset (5, 6) gives
    // (105, 56), and adding the 70 x 80 size gives (175, 136).
    EXPECT_EQ(GetWindowRect(window), (Rect{105, 56, 175, 136}));
    EXPECT_EQ(GetClientRect(window), (Rect{0, 0, 70, 80}));
    // Screen point (110, 60) minus the window origin (105, 56) gives (5, 4).
    EXPECT_EQ(ScreenToClient(window, Point{110, 60}), (Point{5, 4}));
    DestroyWindow(window);
    UnregisterWindowClass("Stores", nullptr);
}

// An editor opened and closed again and again: a destroyed window keeps no pixels, and the handles kept
// reserved do not grow without end; the windows destroyed last still leave their handles unused.
TEST_F(WindowClasses, DestroyedWindowsGiveTheirMemoryBack) {
    RegisterWindowClass({"Plain", 0, DefaultWindowProcedure, nullptr, CursorShape::Arrow});
    std::set<WindowHandle> handles;
    auto openAndClose = [&](int times, bool record) {
        for (int i = 0; i < times; ++i) {
            WindowHandle window = CreateChildWindow("Plain", "", StyleChild | StyleVisible, 0, 0, 200, 200,
                                                    host, nullptr, nullptr);
            ASSERT_NE(window, nullptr);
            if (record)
                handles.insert(window);
            DestroyWindow(window);
        }
    };
    openAndClose(100, true);
    // All 100 handles differ, so none of these destroyed windows' handles was given out again
    // within the run.
    EXPECT_EQ(handles.size(), 100u);
    // A first batch lets allocations settle before the baseline is taken.
    openAndClose(300, false);
    const size_t settled = HeapBytesInUse();
    openAndClose(300, false);
    // The difference is taken in doubles so that a shrinking heap gives a negative number rather
    // than wrapping; 300 more rounds must add less than 16 KiB.
    EXPECT_LT(static_cast<double>(HeapBytesInUse()) - static_cast<double>(settled), 16384.0);
    UnregisterWindowClass("Plain", nullptr);
}

TEST_F(WindowClasses, DestroyingAParentDestroysItsChildrenAndTheirTimers) {
    WindowHandle child = Child(0, 0, 50, 50);
    WindowHandle grandchild = Child(0, 0, 10, 10, child);
    // Capture and focus are put on the grandchild so the test can check that they are released
    // along with it.
    SetTimer(grandchild, 2, 8);
    SetCapture(grandchild);
    SetFocus(grandchild);
    DestroyWindow(child);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(IsWindow(grandchild));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(MessagesOf(grandchild, MsgDestroy).size(), 1u);
    Log().clear();
    headless::AdvanceClock(100);
    // Moving past the timer's 8 ms period delivers nothing, so the grandchild's timer went with
    // it.
    EXPECT_TRUE(Log().empty());
}

using Timers = WindowFixture;

TEST_F(Timers, FireEveryPeriodOnTheAdvancedClock) {
    WindowHandle window = Child(0, 0, 10, 10);
    SetTimer(window, 2, 8);
    headless::AdvanceClock(7);
    EXPECT_TRUE(MessagesOf(window, MsgTimer).empty());
    headless::AdvanceClock(1);
    ASSERT_EQ(MessagesOf(window, MsgTimer).size(), 1u);
    // The timer id arrives in the first parameter.
    EXPECT_EQ(MessagesOf(window, MsgTimer)[0].first, 2u);
    headless::AdvanceClock(80);
    // The clock is now at 88, so the timer fired at 8, 16, and so on up to 88: 11 times.
    EXPECT_EQ(MessagesOf(window, MsgTimer).size(), 11u);
    SetTimer(window, 2, 50); // replaces the period
    headless::AdvanceClock(49);
    // The old 8 ms schedule would have fired again by now, so re-setting the timer replaced it.
    EXPECT_EQ(MessagesOf(window, MsgTimer).size(), 11u);
    EXPECT_TRUE(KillTimer(window, 2));
    // Killing a timer that no longer exists returns false.
    EXPECT_FALSE(KillTimer(window, 2));
    headless::AdvanceClock(200);
    EXPECT_EQ(MessagesOf(window, MsgTimer).size(), 11u);
}

using Painting = WindowFixture;

TEST_F(Painting, UpdateRegionGrowsByInvalidationAndShrinksByValidation) {
    WindowHandle window = Child(0, 0, 100, 100);
    Rect area;
    EXPECT_FALSE(GetUpdateRect(window, &area));
    const Rect a{10, 10, 20, 20};
    const Rect b{50, 60, 70, 200}; // clipped to the client area
    InvalidateRect(window, &a, false);
    InvalidateRect(window, &b, false);
    ASSERT_TRUE(GetUpdateRect(window, &area));
    // The update rect is the region's bounding box: a with b clipped to {50, 60, 70, 100} gives
    // {10, 10, 70, 100}.
    EXPECT_EQ(area, (Rect{10, 10, 70, 100}));
    ValidateRect(window, &b);
    ASSERT_TRUE(GetUpdateRect(window, &area));
    EXPECT_EQ(area, a);
    // Validating the middle of an area leaves its frame.
    const Rect middle{12, 12, 18, 18};
    // A hole in the middle leaves the bounding box unchanged.
    ValidateRect(window, &middle);
    ASSERT_TRUE(GetUpdateRect(window, &area));
    EXPECT_EQ(area, a);
    // nullptr validates the whole window.
    ValidateRect(window, nullptr);
    EXPECT_FALSE(GetUpdateRect(window, &area));
}

TEST_F(Painting, UpdateWindowPaintsAtOnceAndOnlyWhenSomethingIsInvalid) {
    WindowHandle window = Child(0, 0, 100, 100);
    UpdateWindow(window);
    EXPECT_TRUE(MessagesOf(window, MsgPaint).empty());
    InvalidateRect(window, nullptr, false);
    UpdateWindow(window);
    // The paint message appears in the log without pumping, so UpdateWindow delivers it directly.
    EXPECT_EQ(MessagesOf(window, MsgPaint).size(), 1u);
    // The default procedure validated it.
    UpdateWindow(window);
    EXPECT_EQ(MessagesOf(window, MsgPaint).size(), 1u);
}

TEST_F(Painting, BlockCopyInAPaintCycleReachesOnlyTheUpdateRegion) {
    WindowHandle window = Child(10, 10, 8, 8);
    std::vector<uint32_t> pixels(8 * 8, 0xFF112233);
    // The arguments are pixels, width, height and row span in pixels, as the padded source below
    // shows.
    DeviceContext* memory = CreateMemoryContext(pixels.data(), 8, 8, 8);
    const Rect left{0, 0, 4, 8};
    InvalidateRect(window, &left, false);
    const Rect corner{0, 0, 2, 2};
    ValidateRect(window, &corner);
    PaintCycle cycle;
    DeviceContext* screen = BeginPaint(window, cycle);
    // The paint area is the left half's box, even though the validated corner is excluded from
    // what gets drawn.
    EXPECT_EQ(cycle.area, left);
    // The whole 8 x 8 source is copied; only pixels inside the update region reach the window.
    EXPECT_TRUE(BlockCopy(screen, 0, 0, 8, 8, memory, 0, 0));
    EndPaint(window, cycle);
    EXPECT_EQ(headless::WindowPixel(window, 3, 7), 0xFF112233u);
    EXPECT_EQ(headless::WindowPixel(window, 2, 0), 0xFF112233u);
    EXPECT_EQ(headless::WindowPixel(window, 1, 1), 0u); // validated before painting
    EXPECT_EQ(headless::WindowPixel(window, 4, 0), 0u); // outside the update region
    Rect area;
    EXPECT_FALSE(GetUpdateRect(window, &area));
    DeleteMemoryContext(memory);
}

TEST(DeviceContexts, BlockCopyClipsToBothContexts) {
    struct Case {
        int x, y, width, height, sourceX, sourceY;
        int copied; // pixels of the 4 x 4 destination that receive source pixels
    };
    // Traced: an offset of (2, 2) fits a 2 x 2 corner, giving 4; x = -2 loses two columns, 2 x 4 =
    // 8; source (4, 4) in the 5 x 6 source leaves 1 column by 2 rows, giving 2; source x = -3
    // leaves one column of 4 pixels; zero width copies nothing but still succeeds.
    const Case cases[] = {
        {0, 0, 4, 4, 0, 0, 16}, {2, 2, 10, 10, 0, 0, 4}, {-2, 0, 4, 4, 0, 0, 8},
        {0, 0, 4, 4, 4, 4, 2},  {0, 0, 4, 4, -3, 0, 4},  {0, 0, 0, 4, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> target(4 * 4, 0);
        // The source is filled with 7 so that copied pixels can be counted.
        std::vector<uint32_t> source(6 * 6, 7);
        DeviceContext* to = CreateMemoryContext(target.data(), 4, 4, 4);
        DeviceContext* from = CreateMemoryContext(source.data(), 5, 6, 6); // a padded row span
        source[5] = 0xBAD;                                                 // padding must not be copied
        EXPECT_TRUE(BlockCopy(to, c.x, c.y, c.width, c.height, from, c.sourceX, c.sourceY));
        EXPECT_EQ(std::count(target.begin(), target.end(), 7u), c.copied)
            << c.x << "," << c.y << " " << c.sourceX << "," << c.sourceY;
        EXPECT_EQ(std::count(target.begin(), target.end(), 0xBADu), 0);
        DeleteMemoryContext(to);
        DeleteMemoryContext(from);
    }
    // Null pixels are refused.
    EXPECT_EQ(CreateMemoryContext(nullptr, 4, 4, 4), nullptr);
    uint32_t one = 0;
    // A row span of 3, smaller than the width of 4, is refused.
    EXPECT_EQ(CreateMemoryContext(&one, 4, 4, 3), nullptr);
}

TEST_F(Painting, ResizingKeepsPositionAndSendsSize) {
    WindowHandle window = Child(10, 20, 100, 50);
    ASSERT_TRUE(SetWindowSize(window, 200, 75));
    // The host at (100, 50) plus (10, 20) gives (110, 70); the new 200 x 75 size gives right 310
    // and bottom 145.
    EXPECT_EQ(GetWindowRect(window), (Rect{110, 70, 310, 145}));
    ASSERT_EQ(MessagesOf(window, MsgSize).size(), 1u);
    // MsgSize packs the new width and height into the second parameter.
    EXPECT_EQ(PointX(MessagesOf(window, MsgSize)[0].second), 200);
    EXPECT_EQ(PointY(MessagesOf(window, MsgSize)[0].second), 75);
}

using Messages = WindowFixture;

TEST_F(Messages, PostedMessagesWaitForThePumpOrAreTakenByNumber) {
    WindowHandle child = Child(0, 0, 10, 10);
    PostMessage(child, MsgCommand, PackCommand(3, 0), 0);
    PostMessage(child, MsgCommand, PackCommand(4, 0), 0);
    // Posted messages are not delivered until the pump runs.
    EXPECT_TRUE(MessagesOf(child, MsgCommand).empty());
    QueuedMessage taken;
    EXPECT_FALSE(TakeMessage(host, MsgTimer, taken));
    ASSERT_TRUE(TakeMessage(host, MsgCommand, taken)); // a child's message counts for its parent
    // The earliest message, id 3, is removed from the queue, so the pump then delivers only id 4.
    EXPECT_EQ(CommandId(taken.first), 3);
    PumpMessages();
    ASSERT_EQ(MessagesOf(child, MsgCommand).size(), 1u);
    EXPECT_EQ(CommandId(MessagesOf(child, MsgCommand)[0].first), 4);
}

TEST(MessagePacking, CoordinatesAreSigned16Bit) {
    // Values at both ends of the signed 16-bit range, including negatives, must come back
    // unchanged.
    for (const auto& [x, y] :
         {std::pair{0, 0}, std::pair{-1, -32768}, std::pair{32767, 12}, std::pair{-5, 300}}) {
        const intptr_t packed = PackPoint(x, y);
        EXPECT_EQ(PointX(packed), x);
        EXPECT_EQ(PointY(packed), y);
    }
    EXPECT_EQ(CommandId(PackCommand(99, 1)), 99);
    EXPECT_EQ(CommandCode(PackCommand(99, 1)), 1);
}

} // namespace
} // namespace platform::testing
