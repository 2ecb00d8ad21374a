// The resizing layer in an editor window on the headless backend: opening, dragging the handle with the
// mouse, and what the host's windows and the window's pixels show.
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphicsWin.h"
#include "platform/Headless.h"
#include "platform/Window.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class ResizeWindow : public ::testing::Test {
protected:
    void SetUp() override {
        headless::Install();
        RegisterWindowClass({"Host", 0, DefaultWindowProcedure, nullptr, CursorShape::Arrow});
        // The host's frame and view, large enough for the sizes the tests drag to.
        grandparent =
            CreateChildWindow("Host", "frame", StyleVisible, 0, 0, 2000, 1200, nullptr, nullptr, nullptr);
        parent = CreateChildWindow("Host", "host", StyleChild | StyleVisible, 0, 0, 1600, 1000, grandparent,
                                   nullptr, nullptr);
    }
    void TearDown() override {
        meter.reset();
        DestroyWindow(grandparent);
        UnregisterWindowClass("Host", nullptr);
    }

    // The meter's resizable editor in an editor window; the binding opens the window and then lets the
    // resizing layer apply the stored size.
    WindowHandle Open(ApiKind api) {
        meter = std::make_unique<ResizableEditor>(
            std::vector<IRECT>{{10, 20, 110, 70}}, ResizableEditor::MeterLimits,
            [](IEffectBase* plug) { return new IGraphicsWin(plug); }, api);
        meter->resize->StateParameterAt(1)->Set(1500.0);
        meter->resize->StateParameterAt(2)->Set(800.0);
        WindowHandle window = meter->editor->OpenWindow(parent);
        meter->plug->OnEditorOpened();
        meter->resize->OnEditorOpen();
        return window;
    }

    TemporaryHome home;
    WindowHandle grandparent = nullptr;
    WindowHandle parent = nullptr;
    std::unique_ptr<ResizableEditor> meter;
};

TEST_F(ResizeWindow, OpeningAndDraggingResizeTheWindowAndAskTheHost) {
    WindowHandle window = Open(ApiKind::Vst3);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetClientRect(window), (Rect{0, 0, 1500, 800}));
    ASSERT_FALSE(meter->plug->resizeRequests.empty());
    EXPECT_EQ(meter->plug->resizeRequests.back(), std::make_pair(1500, 800));
    // A VST3 host resizes its own windows.
    EXPECT_EQ(GetWindowRect(parent).Width(), 1600);

    // The handle shows in the window's bottom-right corner.
    headless::AdvanceClock(8);
    EXPECT_GT(headless::WindowPixel(window, 1499, 799) & 0xFF, 200u);

    // Dragging it with the mouse.
    headless::MoveMouse(window, 1495, 795);
    EXPECT_EQ(headless::CurrentCursorShape(), CursorShape::SizeNorthWestSouthEast);
    headless::PressButton(KeyLeftButton);
    headless::MoveMouse(window, 1300, 700);
    headless::MoveMouse(window, 1200, 650);
    headless::ReleaseButton(KeyLeftButton);
    EXPECT_EQ(headless::CurrentCursorShape(), CursorShape::Arrow);
    EXPECT_EQ(GetClientRect(window), (Rect{0, 0, 1200, 650}));
    EXPECT_EQ(meter->plug->resizeRequests.back(), std::make_pair(1200, 650));
    EXPECT_EQ(meter->plug->relayouts.back().width, 1200.0);
    EXPECT_EQ(meter->resize->GetDrawRECT(), (IRECT{1184, 634, 1200, 650}));
    headless::AdvanceClock(8);
    EXPECT_GT(headless::WindowPixel(window, 1199, 649) & 0xFF, 200u);

    // Below the minimum the window stops at the meter's default size.
    headless::MoveMouse(window, 1195, 645);
    headless::PressButton(KeyLeftButton);
    headless::MoveMouse(window, 300, 200);
    headless::ReleaseButton(KeyLeftButton);
    EXPECT_EQ(GetClientRect(window), (Rect{0, 0, 935, 575}));

    // Closing and reopening keeps the size the user dragged to.
    meter->editor->CloseWindow();
    window = meter->editor->OpenWindow(parent);
    meter->resize->OnEditorOpen();
    EXPECT_EQ(GetClientRect(window), (Rect{0, 0, 935, 575}));
    EXPECT_EQ(meter->resize->BaseWidth(), 935.0);
}

// The host's windows belong to the host: the VST2 binding asks the host to resize them and resizes only the
// window it was handed when the host refuses.
TEST_F(ResizeWindow, AVst2EditorLeavesTheHostsWindowsAlone) {
    WindowHandle window = Open(ApiKind::Vst2);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetClientRect(window), (Rect{0, 0, 1500, 800}));
    EXPECT_EQ(GetWindowRect(parent).Width(), 1600);
    EXPECT_EQ(GetWindowRect(parent).Height(), 1000);
    EXPECT_EQ(GetWindowRect(grandparent).Width(), 2000);
}

} // namespace
