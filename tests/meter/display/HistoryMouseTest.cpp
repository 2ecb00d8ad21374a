// Mouse scripts on the history graph and its overview through the editor window on the headless backend.

#include "DisplayTestFixture.h"
#include "HistoryDisplayFixture.h"

#include "framework/graphics/IGraphicsWin.h"
#include "platform/Headless.h"
#include "platform/Window.h"

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The graph at the relayout's default size, 480 pixels wide.
constexpr IRECT kGraph{440, 85, 920, 455};
constexpr IRECT kStrip{440, 490, 920, 520};

struct HistoryMouse : ::testing::Test {
    static FontResource& Font() {
        static FontResource font;
        return font;
    }

    void SetUp() override {
        headless::Install();
        RegisterWindowClass({"Host", 0, DefaultWindowProcedure, nullptr, CursorShape::Arrow});
        host = CreateChildWindow("Host", "host", StyleVisible, 20, 10, 1200, 800, nullptr, nullptr, nullptr);
        plug = std::make_unique<RecordingPlug>(ApiKind::Vst3, kMeterParameterCount);
        DefineMeterParameters(*plug);
        Font().Register();
        editor = new IGraphicsWin(plug.get());
        plug->AttachEditor(editor);
        holder = std::make_unique<CairoSurfaceHolder>(plug.get());
        holder->AttachBackground(editor, holder.get(), kBackgroundColour);
        holder->module = Font().Module();
        ASSERT_EQ(holder->LoadFont(), 0);
        editor->CreateBackBuffer();
        holder->CreateSurface(editor);
        tracker = std::make_unique<TransportTracker>(plug.get());

        graph = new LoggerDisplay(tracker.get(), plug.get(), holder.get(), kGraph, kBrickRed, kLightBlue,
                                  kLightGrey, kRed, kWhite, kBlack, &unitIsLK, &targetLevel);
        editor->AttachControl(graph);
        overview = new LoggerDisplayControl(graph, tracker.get(), plug.get(), holder.get(), kStrip, kBrickRed,
                                            kLightGrey, kLightGrey, kRed, kWhite, kBlack);
        editor->AttachControl(overview);
        // The tracking switch and the window-size knob of the layout, which pass changes on to the host.
        editor->AttachControl(new RecordingControl(plug.get(), IRECT{900, 535, 920, 555},
                                                   kParamTrackingLogger, &log, "tracking"));
        editor->AttachControl(
            new RecordingControl(plug.get(), IRECT{820, 530, 880, 560}, kParamWindowSize, &log, "window"));
        editor->SetControlsFromPlug(kParamTrackingLogger, 1.0, false);
        editor->SetControlsFromPlug(kParamWindowSize, 1.0, false);

        SetParameter(kParamWindowSize, 1); // 1000 slots on 480 pixels
        history.Resize(0);
        for (int64_t i = 0; i < 100000; ++i)
            history.Write(i, ProgrammeSlot(i, 0));
        Feed();
        window = editor->OpenWindow(host);
        ASSERT_NE(window, nullptr);
        headless::AdvanceClock(8);
        plug->log.clear();
    }

    void TearDown() override {
        editor->CloseWindow();
        plug.reset();
        holder.reset();
        DestroyWindow(host);
        UnregisterWindowClass("Host", nullptr);
        Font().Unregister();
    }

    void SetParameter(int32_t index, double value) {
        plug->ParameterAt(index)->Set(value);
        editor->SetControlsFromPlug(index, value, false);
        // The plug-in's reaction to every parameter change marks the graph and the strip dirty.
        if (graph)
            graph->SetDirty(false);
        if (overview)
            overview->SetDirty(false);
    }
    void Feed() {
        graph->UpdateHistory(0, &history);
        overview->UpdateHistory(0, &history);
    }
    // Lets the timer draw, then starts a new gesture well apart from the last one (no double click).
    void Settle() { headless::AdvanceClock(1000); }
    std::vector<std::string> HostEvents() {
        std::vector<std::string> events = plug->log;
        plug->log.clear();
        return events;
    }
    bool Tracking() const { return MeterParameterOn(plug.get(), kParamTrackingLogger); }

    EventLog log;
    std::unique_ptr<RecordingPlug> plug;
    std::unique_ptr<CairoSurfaceHolder> holder;
    std::unique_ptr<TransportTracker> tracker;
    IGraphicsWin* editor = nullptr;
    WindowHandle host = nullptr;
    WindowHandle window = nullptr;
    SlotHistory history;
    LoggerDisplay* graph = nullptr;
    LoggerDisplayControl* overview = nullptr;
    std::atomic<bool> unitIsLK{false};
    std::atomic<int32_t> targetLevel{-23};
};

TEST_F(HistoryMouse, AClickStopsTrackingAsOneEditAndADoubleClickReturnsToLive) {
    headless::Click(window, 700, 200);
    EXPECT_FALSE(Tracking());
    EXPECT_EQ(HostEvents(), (std::vector<std::string>{"begin 8", "perform 8 0", "end 8"}));
    Settle();

    graph->scrollOffset = 5000;
    headless::Click(window, 700, 200);
    headless::AdvanceClock(50);
    headless::Click(window, 700, 200); // the double click and the release after it
    EXPECT_TRUE(Tracking());
    EXPECT_EQ(graph->scrollOffset.load(), 0);
    EXPECT_EQ(HostEvents(), (std::vector<std::string>{"begin 8", "perform 8 1", "end 8"}));
    Settle();
    EXPECT_EQ(graph->viewStart, 100000 - 1000);
}

TEST_F(HistoryMouse, HorizontalDragScrollsByTheSpanPerPixel) {
    SetParameter(kParamTrackingLogger, 0);
    Settle();
    headless::MoveMouse(window, 700, 200);
    headless::PressButton(KeyLeftButton);
    headless::MoveMouse(window, 720, 201); // decided horizontal: 1, then 1000 / 480 × 20 = 41 slots
    headless::MoveMouse(window, 744, 200); // 1000 / 480 × 24 = 50 slots
    headless::ReleaseButton(KeyLeftButton);
    EXPECT_EQ(graph->scrollOffset.load(), -1 + 41 + 50);
    EXPECT_FALSE(Tracking());
    Settle();
    EXPECT_EQ(graph->viewStart, 100000 - 1000 - 90);
}

TEST_F(HistoryMouse, VerticalDragMovesTheOffsetWithoutLettingTheScaleFallBelowMinus70) {
    Settle();
    const double pixelsPerUnit = (kGraph.B - kGraph.T) / 60.0;
    headless::MoveMouse(window, 700, 200);
    headless::PressButton(KeyLeftButton);
    headless::MoveMouse(window, 700, 200 + static_cast<int>(pixelsPerUnit * 5 + 0.5));
    headless::ReleaseButton(KeyLeftButton);
    EXPECT_EQ(static_cast<int32_t>(MeterParameterValue(plug.get(), kParamOffset)), 5);
    EXPECT_TRUE(Tracking()); // a vertical drag leaves tracking alone
    EXPECT_EQ(graph->scrollOffset.load(), 0);
    Settle();

    SetParameter(kParamZoom, 40);
    headless::MoveMouse(window, 700, 440);
    headless::PressButton(KeyLeftButton);
    headless::MoveMouse(window, 700, 100);
    headless::ReleaseButton(KeyLeftButton);
    EXPECT_EQ(MeterParameterValue(plug.get(), kParamOffset), -30.0);
}

TEST_F(HistoryMouse, WheelZoomsAboutTheMouseOrKeepsTheLiveEndWhileTracking) {
    SetParameter(kParamTrackingLogger, 0);
    Settle();
    graph->scrollOffset = 3000;
    headless::MoveMouse(window, 680, 200); // the middle of the graph
    headless::TurnWheel(120);
    EXPECT_EQ(MeterParameterValue(plug.get(), kParamWindowSize), 2.0);
    EXPECT_EQ(graph->scrollOffset.load(), 3000 - 500); // the slot under the mouse stays
    EXPECT_EQ(HostEvents(), (std::vector<std::string>{"begin 3", "perform 3 0.0232558", "end 3"}));
    Settle();

    // While tracking, a live end inside the view keeps its share of the window.
    SetParameter(kParamTrackingLogger, 1);
    Settle();
    graph->scrollOffset = -400;
    headless::TurnWheel(120);
    EXPECT_EQ(graph->visibleSpan.load(), 3000);
    EXPECT_EQ(graph->scrollOffset.load(), -600);
}

TEST_F(HistoryMouse, OverviewDragMovesTheGraphAndAClickBesideTheFrameCentresIt) {
    SetParameter(kParamTrackingLogger, 0);
    Settle();
    // The frame sits at the right end (1000 of 100000 slots: 4.8 pixels); dragging it left by 48 pixels
    // looks 10000 slots back.
    headless::MoveMouse(window, 918, 505);
    headless::PressButton(KeyLeftButton);
    headless::MoveMouse(window, 870, 505);
    headless::ReleaseButton(KeyLeftButton);
    EXPECT_EQ(graph->scrollOffset.load(), 10000);
    Settle();
    EXPECT_NEAR(overview->windowLeft, kStrip.L + 480.0 * (100000 - 10000 - 1000 + 1) / 100000, 1e-9);

    // A click at a quarter of the strip centres the graph on slot 25000.
    headless::Click(window, kStrip.L + 120, 505);
    EXPECT_EQ(graph->scrollOffset.load(), 100000 - 25000 - 500);
    EXPECT_FALSE(Tracking());
    Settle();
    EXPECT_EQ(graph->viewStart, 25000 - 500);
    headless::TurnWheel(-120);
    EXPECT_EQ(MeterParameterValue(plug.get(), kParamWindowSize), 1.0); // held at the lowest window
}

} // namespace
