// The editor on an X11 window made as a host makes it, driven by effEditIdle (label x11).
#include "TestHost.h"
#include "tests/HeapInUse.h"
#include "tests/platform/X11TestHost.h"

#include <algorithm>
#include <thread>

using namespace testhost;

namespace {

struct EditorFixture : ::testing::Test {
    X11TestHost x;
    Library library;
    Host host{library};
    xcb_window_t parent = 0;

    void SetUp() override {
        ASSERT_TRUE(x.Connected()) << "no X display (DISPLAY)";
        ASSERT_NE(host.effect, nullptr);
        host.OpenAndResume();
        parent = x.CreateWindow(40, 40, 320, 200);
        x.Sync();
    }
    void TearDown() override {
        host.Close();
        if (parent)
            x.DestroyWindow(parent);
        x.Sync();
    }
    void* Parent() { return reinterpret_cast<void*>(uintptr_t{parent}); }
    // effEditIdle about every 40 ms, as hosts call it, for the given number of calls.
    void Idle(int calls) {
        for (int i = 0; i < calls; ++i) {
            host.Dispatch(kEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        x.Sync();
    }
};

TEST_F(EditorFixture, OpensAsAChildOfTheHostsWindowAndDraws) {
    ASSERT_EQ(host.Dispatch(kEditOpen, 0, 0, Parent()), 1);
    Idle(10);
    const std::vector<xcb_window_t> children = x.Children(parent);
    ASSERT_EQ(children.size(), 1u);
    const X11TestHost::Geometry editor = x.GeometryOf(children[0]);
    EXPECT_TRUE(editor.mapped);
    EXPECT_EQ(editor.width, 320);
    EXPECT_EQ(editor.height, 200);
    // The first knob shows the Target parameter's value in its red channel (-23 of [-60, 0]).
    const uint32_t knob = x.Pixel(children[0], 80, 100);
    EXPECT_NEAR(static_cast<int>(knob >> 16), static_cast<int>(37.0 / 60.0 * 255.0), 2);
    EXPECT_EQ(knob & 0xFFFF, 0x4080u);
    // A parameter the host sets reaches the drawing.
    host.SetParameter(0, 1.0f);
    Idle(10);
    EXPECT_EQ(x.Pixel(children[0], 80, 100) >> 16, 255u);
    EXPECT_TRUE(x.WritePng(parent, CORVANE_PICTURE_DIR "/vst2-editor-in-host-window.png"));

    EXPECT_EQ(host.Dispatch(kEditClose), 1);
    x.Sync();
    EXPECT_TRUE(x.Children(parent).empty());
}

// An editor that changes its size asks the host; when the host refuses, the window it handed over is resized.
TEST_F(EditorFixture, ResizeAsksTheHostFirst) {
    ASSERT_EQ(host.Dispatch(kEditOpen, 0, 0, Parent()), 1);
    Idle(2);
    for (intptr_t answer : {1, 0}) {
        host.sizeWindowAnswer = answer;
        host.calls.clear();
        host.SetParameter(2, 1.0f);
        const auto call = std::find_if(host.calls.begin(), host.calls.end(),
                                       [](const HostCall& c) { return c.opcode == kHostSizeWindow; });
        ASSERT_NE(call, host.calls.end());
        EXPECT_EQ(call->index, 400);
        EXPECT_EQ(call->value, 250);
        Rect* rect = nullptr;
        ASSERT_EQ(host.Dispatch(kEditGetRect, 0, 0, &rect), 1);
        EXPECT_EQ(rect->right, 400);
        EXPECT_EQ(rect->bottom, 250);
        Idle(2);
        EXPECT_EQ(x.GeometryOf(parent).width, answer == 1 ? 320 : 400) << answer;
        host.SetParameter(2, 0.0f);
        Idle(2);
    }
    EXPECT_EQ(host.Dispatch(kEditClose), 1);
}

// Hosts open and close the editor many times, open it twice without a close, and close the instance with the
// editor still open.
TEST_F(EditorFixture, OpenCloseCyclesAndCloseWithTheEditorOpen) {
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(host.Dispatch(kEditOpen, 0, 0, Parent()), 1);
        Idle(1);
        EXPECT_EQ(host.Dispatch(kEditClose), 1);
    }
    xcb_window_t other = x.CreateWindow(400, 40, 320, 200);
    ASSERT_EQ(host.Dispatch(kEditOpen, 0, 0, Parent()), 1);
    ASSERT_EQ(host.Dispatch(kEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{other})), 1);
    Idle(2);
    EXPECT_TRUE(x.Children(parent).empty());
    EXPECT_EQ(x.Children(other).size(), 1u);
    host.Close();
    x.Sync();
    EXPECT_TRUE(x.Children(other).empty());
    x.DestroyWindow(other);
}

// Each opening draws into a window surface of the editor's size (250 KB here); once closed, the editor keeps
// none of it, however often the host opens and closes it.
TEST_F(EditorFixture, OpenCloseCyclesRetainNoMemory) {
    auto cycles = [&](int rounds) {
        for (int round = 0; round < rounds; ++round) {
            ASSERT_EQ(host.Dispatch(kEditOpen, 0, 0, Parent()), 1);
            Idle(1);
            ASSERT_EQ(host.Dispatch(kEditClose), 1);
        }
        x.Sync();
    };
    cycles(10);
    const size_t settled = HeapBytesInUse();
    cycles(60);
    EXPECT_LT(static_cast<double>(HeapBytesInUse()) - static_cast<double>(settled), 1024.0 * 1024.0);
}

} // namespace
