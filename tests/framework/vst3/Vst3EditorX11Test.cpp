// The VST3 editor view on an X11 window made as a host makes it, driven through the host's run loop (label
// x11).
#include "tests/framework/vst3/HostObjects.h"
#include "tests/platform/X11TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace host;

namespace {

// Pixel values the editor is expected to draw: kBackground at (5, 5) and kBar at (40, 30) of its
// window.
constexpr uint32_t kBackground = 0x203040;
constexpr uint32_t kBar = 0xE0A020;

// Each test gets a fresh plug-in instance, an editor view with its frame set, and a 400 by 300
// host window at (40, 40) to use as the parent.
struct Vst3EditorX11 : ::testing::Test {
    X11TestHost x;
    Module module{BundlePath()};
    Component* component = nullptr;
    EditController* controller = nullptr;
    PlugView* view = nullptr;
    Frame frame;
    xcb_window_t parent = 0;

    void SetUp() override {
        ASSERT_TRUE(x.Connected()) << "no X display (DISPLAY)";
        ASSERT_TRUE(module.entered) << module.error;
        PluginFactory* factory = module.getFactory();
        void* out = nullptr;
        ASSERT_EQ(factory->createInstance(kMeterClass.bytes, kComponent.bytes, &out), kOk);
        factory->release();
        component = static_cast<Component*>(out);
        ASSERT_EQ(component->initialize(nullptr), kOk);
        ASSERT_EQ(component->queryInterface(kEditController.bytes, &out), kOk);
        controller = static_cast<EditController*>(out);
        view = controller->createView("editor");
        ASSERT_NE(view, nullptr);
        // The frame must be set before attached is called, because attaching registers the
        // editor's handler and timer with this frame's run loop.
        ASSERT_EQ(view->setFrame(&frame), kOk);
        parent = x.CreateWindow(40, 40, 400, 300);
        x.Sync();
    }
    // The view is released before the controller and component, and the component is terminated
    // before its own release. The parent window is destroyed last, once the editor no longer uses
    // it.
    void TearDown() override {
        if (view)
            view->release();
        if (controller)
            controller->release();
        if (component) {
            component->terminate();
            component->release();
        }
        if (parent)
            x.DestroyWindow(parent);
        x.Sync();
    }
    // The X11 window id is widened through uintptr_t into the void* parent handle that attached
    // takes.
    void* Parent() { return reinterpret_cast<void*>(uintptr_t{parent}); }
    // The host's run loop: the display connection's handler and the timer, a few rounds 10 ms apart.
    void RunLoop(int rounds) {
        for (int i = 0; i < rounds; ++i) {
            // The loop runs over a copy because a handler call may register or unregister handlers
            // in frame.fdHandlers while it is being iterated.
            auto handlers = frame.fdHandlers;
            for (auto& [handler, fd] : handlers)
                handler->onFDIsSet(fd);
            frame.FireTimers();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Sync waits until the server has handled the editor's requests, so child windows and
        // pixels read afterwards are current.
        x.Sync();
    }
};

TEST_F(Vst3EditorX11, OpensAsAChildOfTheHostsWindowDrawsFromTheRunLoopAndLeavesNothingBehind) {
    ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), kOk);
    // The X11 session registers its display connection and one timer with the host's loop.
    ASSERT_EQ(frame.fdHandlers.size(), 1u);
    EXPECT_GE(frame.fdHandlers[0].second, 0);
    ASSERT_EQ(frame.timers.size(), 1u);
    RunLoop(10);
    const std::vector<xcb_window_t> children = x.Children(parent);
    ASSERT_EQ(children.size(), 1u);
    const X11TestHost::Geometry editor = x.GeometryOf(children[0]);
    EXPECT_TRUE(editor.mapped);
    EXPECT_EQ(editor.width, 400);
    EXPECT_EQ(editor.height, 300);
    EXPECT_EQ(x.Pixel(children[0], 5, 5), kBackground);
    EXPECT_EQ(x.Pixel(children[0], 40, 30), kBar);
    EXPECT_TRUE(x.WritePng(parent, CORVANE_PICTURE_DIR "/vst3-editor-in-host-window.png"));

    // removed must undo everything attached did: the child window is gone, and no handler or timer
    // is left with the frame.
    ASSERT_EQ(view->removed(), kOk);
    x.Sync();
    EXPECT_TRUE(x.Children(parent).empty());
    EXPECT_TRUE(frame.fdHandlers.empty());
    EXPECT_TRUE(frame.timers.empty());
    // Open and closed again on the same window.
    ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), kOk);
    RunLoop(2);
    EXPECT_EQ(x.Children(parent).size(), 1u);
    ASSERT_EQ(view->removed(), kOk);
}

TEST_F(Vst3EditorX11, AttachFailsForAnIdThatIsNoWindowOrWithoutARunLoop) {
    // An id that names no window is refused, and nothing is left registered with the frame.
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t{0x7fffff0}), "X11EmbedWindowID"), kFalse);
    EXPECT_TRUE(frame.fdHandlers.empty());
    EXPECT_TRUE(frame.timers.empty());
    // With a frame that offers no run loop, attaching to a real window fails and creates no child
    // window.
    frame.offersRunLoop = false;
    EXPECT_EQ(view->attached(Parent(), "X11EmbedWindowID"), kFalse);
    x.Sync();
    EXPECT_TRUE(x.Children(parent).empty());
}

} // namespace
