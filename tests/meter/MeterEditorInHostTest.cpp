// The meter's editor in both deliverables, loaded through their binary interfaces and embedded as real hosts
// embed it (label x11): the window it gets belongs to another process, lies below a toolbar inside the host's
// top-level window, is small when the editor attaches and is sized by the host afterwards, and again when the
// editor asks for a new size. The person's pointer (XTEST) opens the settings panel and closes it, takes a
// choice from a popup menu, drags a knob and the resize handle; the parameters change and the pixels show it.

#include "tests/HeapInUse.h"
#include "tests/framework/vst2/TestHost.h"
#include "tests/framework/vst3/HostObjects.h"
#include "tests/platform/ForeignParentWindow.h"
#include "tests/platform/X11TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// The meter's parameters that the clicks change, and their normalised values.
constexpr int kWindowSize = 3;
constexpr int kChannelConfiguration = 13;
constexpr int kSettings = 14;
constexpr double kFiveOneItu = 3.0 / 4.0;
constexpr int kToolbarHeight = 34;

// One deliverable in a host of ours: the editor opened in a given X window, and the host's loop.
class EmbeddingHost {
public:
    virtual ~EmbeddingHost() = default;
    // Opens the editor in the window; answers the editor's size as the host reads it right after.
    virtual bool Open(xcb_window_t parent, int& width, int& height) = 0;
    // One round of the host's loop on its GUI thread.
    virtual void Tick() = 0;
    virtual double Parameter(int index) = 0;
    virtual void Close() = 0;
    // What the host does when the editor asks for a new size: sizes the window it handed over.
    std::function<void(int width, int height)> onResizeRequest;
};

// The VST3 module as Ardour drives it: the view gets the frame with the run loop, then the parent window.
class Vst3EmbeddingHost : public EmbeddingHost {
public:
    Vst3EmbeddingHost() : module_(CORVANE_METER_BUNDLE) {
        host::PluginFactory* factory = module_.getFactory ? module_.getFactory() : nullptr;
        void* out = nullptr;
        if (!factory ||
            factory->createInstance(host::kMeterClass.bytes, host::kComponent.bytes, &out) != host::kOk)
            return;
        component_ = static_cast<host::Component*>(out);
        if (component_->queryInterface(host::kEditController.bytes, &out) == host::kOk)
            controller_ = static_cast<host::EditController*>(out);
    }
    ~Vst3EmbeddingHost() override {
        Close();
        if (controller_) {
            controller_->terminate();
            controller_->release();
        }
        if (component_) {
            component_->terminate();
            component_->release();
        }
    }
    bool Open(xcb_window_t parent, int& width, int& height) override {
        if (!controller_ || component_->initialize(&application_) != host::kOk)
            return false;
        controller_->initialize(&application_);
        controller_->setComponentHandler(&handler_);
        view_ = controller_->createView("editor");
        frame_.owner = this;
        if (!view_ || view_->setFrame(&frame_) != host::kOk ||
            view_->attached(reinterpret_cast<void*>(uintptr_t{parent}), "X11EmbedWindowID") != host::kOk)
            return false;
        host::ViewRect size{};
        view_->getSize(&size);
        width = size.right - size.left;
        height = size.bottom - size.top;
        return true;
    }
    void Tick() override {
        for (auto& [handler, fd] : std::vector<std::pair<host::EventHandler*, int>>(frame_.fdHandlers))
            handler->onFDIsSet(fd);
        frame_.FireTimers();
    }
    double Parameter(int index) override {
        return controller_->getParamNormalized(static_cast<uint32_t>(index));
    }
    void Close() override {
        if (!view_)
            return;
        view_->removed();
        view_->release();
        view_ = nullptr;
    }

private:
    // Sizes the parent before it tells the view, as hosts do.
    class Frame : public host::Frame {
    public:
        host::Result resizeView(host::PlugView* view, host::ViewRect* size) override {
            if (owner->onResizeRequest)
                owner->onResizeRequest(size->right - size->left, size->bottom - size->top);
            return host::Frame::resizeView(view, size);
        }
        Vst3EmbeddingHost* owner = nullptr;
    };

    host::Module module_;
    host::Component* component_ = nullptr;
    host::EditController* controller_ = nullptr;
    host::Application application_;
    host::RecordingHandler handler_;
    Frame frame_;
    host::PlugView* view_ = nullptr;
};

// The VST2 library: the rectangle read right after effEditOpen, effEditIdle as the loop, and the host's
// answer to audioMasterSizeWindow.
class Vst2EmbeddingHost : public EmbeddingHost {
public:
    Vst2EmbeddingHost() : library_(CORVANE_VST2_TEST_LIBRARY), host_(library_) {
        host_.onSizeWindow = [this](int32_t width, int32_t height) {
            if (onResizeRequest)
                onResizeRequest(width, height);
        };
    }
    bool Open(xcb_window_t parent, int& width, int& height) override {
        if (!host_.effect)
            return false;
        host_.OpenAndResume();
        if (host_.Dispatch(testhost::kEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{parent})) != 1)
            return false;
        testhost::Rect* rect = nullptr;
        if (host_.Dispatch(testhost::kEditGetRect, 0, 0, &rect) != 1 || !rect)
            return false;
        width = rect->right - rect->left;
        height = rect->bottom - rect->top;
        return true;
    }
    void Tick() override { host_.Dispatch(testhost::kEditIdle); }
    double Parameter(int index) override { return host_.Parameter(index); }
    void Close() override { host_.Dispatch(testhost::kEditClose); }

private:
    testhost::Library library_;
    testhost::Host host_;
};

struct Case {
    const char* format;
    // The parent's size when the editor attaches.
    int width;
    int height;
};

class MeterEditorInHost : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        ASSERT_TRUE(x.Connected()) << "no X display (DISPLAY)";
        if (std::string(GetParam().format) == "vst3")
            editor = std::make_unique<Vst3EmbeddingHost>();
        else
            editor = std::make_unique<Vst2EmbeddingHost>();
    }
    void TearDown() override {
        if (editor)
            editor->Close();
        editor.reset();
    }

    // Runs the host's loop until done() holds, for at most five seconds.
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            editor->Tick();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Opens the editor in a window of another process, of the size the case gives, which the host then sizes
    // to the editor's size (read right after opening); answers the editor's X window once it has drawn.
    xcb_window_t OpenInForeignParent(int& width, int& height) {
        foreign = std::make_unique<ForeignParentWindow>(GetParam().width, GetParam().height, kToolbarHeight);
        if (foreign->Parent() == 0 || !editor->Open(foreign->Parent(), width, height) ||
            !foreign->Resize(width, height))
            return XCB_NONE;
        x.Sync();
        const std::vector<xcb_window_t> children = x.Children(foreign->Parent());
        if (children.size() != 1u)
            return XCB_NONE;
        const xcb_window_t shown = children[0];
        return RunUntil([&] { return x.Pixel(shown, 30, 40) != x.Pixel(shown, 700, 300); }) ? shown
                                                                                            : XCB_NONE;
    }
    // A point of the open settings panel and one of the title bar, which share their colour.
    bool PanelShown(xcb_window_t window, int editorWidth) {
        return x.Pixel(window, editorWidth - 225, 300) == x.Pixel(window, 30, 40);
    }
    size_t Changed(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
        size_t changed = 0;
        for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
            changed += before[i] != after[i];
        return changed;
    }
    void Drag(xcb_window_t window, int fromX, int fromY, int toX, int toY) {
        x.MoveTo(window, fromX, fromY);
        x.Button(1, true);
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i)
            x.MoveTo(window, fromX + (toX - fromX) * i / kSteps, fromY + (toY - fromY) * i / kSteps);
        x.Button(1, false);
    }

    X11TestHost x;
    std::unique_ptr<EmbeddingHost> editor;
    std::unique_ptr<ForeignParentWindow> foreign;
};

TEST_P(MeterEditorInHost, ClicksDragsAndMenusWorkInAParentThatTheHostSizesAfterAttaching) {
    int width = 0;
    int height = 0;
    const xcb_window_t shown = OpenInForeignParent(width, height);
    ASSERT_NE(shown, XCB_NONE) << "the helper process did not start, or the editor did not open or draw";
    EXPECT_EQ(width, 935);
    EXPECT_EQ(height, 575);
    editor->onResizeRequest = [&](int w, int h) { EXPECT_TRUE(foreign->Resize(w, h)); };

    // The settings switch (the gear at the title bar's right end) opens the panel; its close mark closes it.
    EXPECT_FALSE(PanelShown(shown, width));
    x.Click(shown, width - 40, 40);
    EXPECT_TRUE(RunUntil([&] { return editor->Parameter(kSettings) == 1.0; }));
    EXPECT_TRUE(RunUntil([&] { return PanelShown(shown, width); }));
    x.Click(shown, width - 33, 92);
    EXPECT_TRUE(RunUntil([&] { return editor->Parameter(kSettings) == 0.0; }));
    EXPECT_TRUE(RunUntil([&] { return !PanelShown(shown, width); }));

    // The channel layout's menu, answered from another thread while the editor runs it modally.
    const std::vector<uint32_t> layoutBefore = x.Area(shown, 25, 530, 115, 30);
    std::thread robot([] {
        X11TestHost own;
        const std::vector<xcb_window_t> menus = own.WaitForPopupWindows();
        if (menus.empty())
            return;
        own.Click(menus[0], 40, 4 + 3 * 22 + 11); // the fourth item, "5.1 ITU"
        own.EscapeIfStillShown(menus[0]);
    });
    x.Click(shown, 82, 545);
    EXPECT_TRUE(RunUntil([&] { return editor->Parameter(kChannelConfiguration) == kFiveOneItu; }));
    robot.join();
    EXPECT_TRUE(RunUntil([&] { return Changed(layoutBefore, x.Area(shown, 25, 530, 115, 30)) > 50; }));

    // An upward drag on the history's window-size knob lengthens the window.
    const std::vector<uint32_t> knobBefore = x.Area(shown, 440, 530, 110, 30);
    const double windowSize = editor->Parameter(kWindowSize);
    Drag(shown, 495, 545, 495, 485);
    EXPECT_TRUE(RunUntil([&] { return editor->Parameter(kWindowSize) > windowSize + 0.1; }));
    EXPECT_TRUE(RunUntil([&] { return Changed(knobBefore, x.Area(shown, 440, 530, 110, 30)) > 50; }));

    // The resize handle in the bottom-right corner: the editor asks the host, which sizes its window again.
    Drag(shown, width - 8, height - 8, 1035, 635);
    EXPECT_TRUE(RunUntil([&] {
        const X11TestHost::Geometry now = x.GeometryOf(shown);
        return now.width == 1035 && now.height == 635;
    }));
    const X11TestHost::Geometry parent = x.GeometryOf(foreign->Parent());
    EXPECT_EQ(parent.width, 1035);
    EXPECT_EQ(parent.height, 635);
    EXPECT_EQ(parent.y, kToolbarHeight);
    // The gear moved with the title bar's right end, beyond the parent's earlier sizes.
    x.Click(shown, 1035 - 40, 40);
    EXPECT_TRUE(RunUntil([&] { return editor->Parameter(kSettings) == 1.0; }));
    EXPECT_TRUE(RunUntil([&] { return PanelShown(shown, 1035); }));
    x.WritePng(foreign->TopLevel(),
               std::string(CORVANE_PICTURE_DIR "/editor-in-foreign-window-") + GetParam().format + ".png");
    editor->Close();
}

// A host may make the window it handed over as large as X allows: the editor keeps its own size, the host's
// window costs no pixels of ours, and the editor still takes clicks.
TEST_P(MeterEditorInHost, TheLargestParentLeavesTheEditorItsSizeAndCostsNoMemory) {
    int width = 0;
    int height = 0;
    const xcb_window_t shown = OpenInForeignParent(width, height);
    ASSERT_NE(shown, XCB_NONE) << "the helper process did not start, or the editor did not open or draw";

    const size_t before = HeapBytesInUse();
    ASSERT_TRUE(foreign->Resize(32767, 32767));
    // The click comes after the parent's new size: once it is taken, the size was followed.
    x.Click(shown, width - 40, 40);
    EXPECT_TRUE(RunUntil([&] { return editor->Parameter(kSettings) == 1.0; }));
    EXPECT_LT(HeapBytesInUse(), before + (size_t{300} << 20));
    const X11TestHost::Geometry own = x.GeometryOf(shown);
    EXPECT_EQ(own.width, width);
    EXPECT_EQ(own.height, height);
    editor->Close();
}

INSTANTIATE_TEST_SUITE_P(Deliverables, MeterEditorInHost,
                         ::testing::Values(Case{"vst3", 1, 1}, Case{"vst2", 200, 100}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.format);
                         });

} // namespace
