// The binding in process, with the stand-in plug-in: what the host cannot see through the interface (the
// editor's pixels in the host's X window, the resize notices) and the edits the editor sends to the host.

#include "framework/graphics/IGraphics.h"
#include "framework/vst3/IEffectVST3View.h"
#include "framework/vst3/Vst3RunLoop.h"
#include "platform/Window.h"
#include "platform/X11.h"
#include "tests/framework/LockProbe.h"
#include "tests/framework/vst3/InProcessHostObjects.h"
#include "tests/framework/vst3/StandInEffect.h"
#include "tests/platform/X11TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vst3;
using inprocess::HostSide;
using inprocess::OnePointQueue;

namespace {

// The stand-in's colours as the X server shows them (0xRRGGBB).
constexpr uint32_t kBackground = 0x203040;
constexpr uint32_t kBar = 0xE0A020;

// A host menu that records where it was popped up and counts releases. Tests use the count to
// check the binding releases the menu once.
class Menu : public HostSide<IContextMenu> {
public:
    int32_t getItemCount() override { return 0; }
    tresult getItem(int32_t, ContextMenuItem&, IContextMenuTarget**) override { return kResultFalse; }
    tresult addItem(const ContextMenuItem&, IContextMenuTarget*) override { return kResultOk; }
    tresult removeItem(const ContextMenuItem&, IContextMenuTarget*) override { return kResultOk; }
    tresult popup(UCoord x, UCoord y) override {
        popups.emplace_back(x, y);
        return kResultOk;
    }
    // Never frees anything: the menu is a member of Handler and lives as long as it.
    uint32_t release() override {
        ++releases;
        return 1;
    }
    std::vector<std::pair<int32_t, int32_t>> popups;
    int releases = 0;
};

// A component handler that also offers the host's context menus.
class Handler : public IComponentHandler, public IComponentHandler3 {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        *obj = nullptr;
        // IComponentHandler3 is answered only while offersMenus is set, so a test can take the
        // host's menu away between clicks.
        if (FUnknown::iid.Matches(iid) || IComponentHandler::iid.Matches(iid))
            *obj = static_cast<IComponentHandler*>(this);
        else if (IComponentHandler3::iid.Matches(iid) && offersMenus)
            *obj = static_cast<IComponentHandler3*>(this);
        return *obj ? kResultOk : kNoInterface;
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    // Hands out the same member menu every time. A null id is recorded as kNoParamId.
    IContextMenu* createContextMenu(IPlugView* view, const ParamID* id) override {
        menuRequests.emplace_back(view, id ? *id : kNoParamId);
        return &menu;
    }
    bool offersMenus = true;
    Menu menu;
    std::vector<std::pair<IPlugView*, ParamID>> menuRequests;
    tresult beginEdit(ParamID id) override {
        calls.push_back("begin " + std::to_string(id));
        return kResultOk;
    }
    // The value is not recorded, so an edit reads "perform 1" whatever it sets.
    tresult performEdit(ParamID id, ParamValue) override {
        calls.push_back("perform " + std::to_string(id));
        return kResultOk;
    }
    tresult endEdit(ParamID id) override {
        calls.push_back("end " + std::to_string(id));
        return kResultOk;
    }
    tresult restartComponent(int32_t flags) override {
        calls.push_back("restart " + std::to_string(flags));
        return kResultOk;
    }
    std::vector<std::string> calls;
};

// A frame with a run loop; it may leave resize requests unanswered.
class FrameWithLoop : public IPlugFrame, public IRunLoop {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        *obj = nullptr;
        if (FUnknown::iid.Matches(iid) || IPlugFrame::iid.Matches(iid))
            *obj = static_cast<IPlugFrame*>(this);
        else if (IRunLoop::iid.Matches(iid))
            *obj = static_cast<IRunLoop*>(this);
        return *obj ? kResultOk : kNoInterface;
    }
    uint32_t addRef() override { return 2; }
    uint32_t release() override { return 1; }
    tresult resizeView(IPlugView* view, ViewRect* rect) override {
        resizes.push_back(*rect);
        // With answer false the request stays unanswered, and the test can call onSize later
        // itself.
        if (answer)
            view->onSize(rect);
        return kResultOk;
    }
    tresult registerEventHandler(IEventHandler* handler, int fd) override {
        handlers.emplace_back(handler, fd);
        return kResultOk;
    }
    tresult unregisterEventHandler(IEventHandler* handler) override {
        std::erase_if(handlers, [&](auto& entry) { return entry.first == handler; });
        return kResultOk;
    }
    tresult registerTimer(ITimerHandler* handler, uint64_t) override {
        timers.push_back(handler);
        return kResultOk;
    }
    tresult unregisterTimer(ITimerHandler* handler) override {
        std::erase(timers, handler);
        return kResultOk;
    }
    // A few rounds of the host's loop, with time for the X server in between.
    void Tick(int rounds = 5) {
        // Walks over copies of both lists, because a callback may unregister itself. The 10 ms
        // sleep per round lets the X server catch up, so the default five rounds take at least 50
        // ms.
        for (int i = 0; i < rounds; ++i) {
            for (auto& [handler, fd] : std::vector<std::pair<IEventHandler*, int>>(handlers))
                handler->onFDIsSet(fd);
            for (ITimerHandler* timer : std::vector<ITimerHandler*>(timers))
                timer->onTimer();
            usleep(10000);
        }
    }
    bool answer = true;
    std::vector<ViewRect> resizes;
    std::vector<ITimerHandler*> timers;
    std::vector<std::pair<IEventHandler*, int>> handlers;
};

// A change set with one parameter and one point at offset 0. Any index answers the same queue, and
// the plug-in cannot add to it.
class OneChange : public HostSide<IParameterChanges> {
public:
    OneChange(ParamID id, double value) : queue_(id, value) {}
    int32_t getParameterCount() override { return 1; }
    IParamValueQueue* getParameterData(int32_t) override { return &queue_; }
    IParamValueQueue* addParameterData(const ParamID&, int32_t&) override { return nullptr; }

private:
    OnePointQueue queue_;
};

struct Vst3Binding : ::testing::Test {
    X11TestHost x;
    xcb_window_t parent = 0;
    StandInEffect* effect = nullptr;
    IPlugView* view = nullptr;
    FrameWithLoop frame;
    Handler handler;

    void SetUp() override {
        ASSERT_TRUE(x.Connected()) << "these tests need an X display";
        parent = x.CreateWindow(0, 0, 700, 400);
        effect = new StandInEffect();
        ASSERT_EQ(effect->initialize(nullptr), kResultOk);
        effect->setComponentHandler(&handler);
        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        ASSERT_EQ(effect->setupProcessing(setup), kResultOk);
        view = effect->createView("editor");
        ASSERT_NE(view, nullptr);
        view->setFrame(&frame);
    }
    void TearDown() override {
        // The view is released before the component is terminated. The last release must bring the
        // count to 0.
        if (view)
            view->release();
        if (effect) {
            static_cast<IComponent*>(effect)->terminate();
            EXPECT_EQ(static_cast<IComponent*>(effect)->release(), 0u);
        }
        if (parent)
            x.DestroyWindow(parent);
    }
    // The X window id is widened to a pointer, the form the X11EmbedWindowID platform type passes
    // its parent in.
    void* Parent() const { return reinterpret_cast<void*>(uintptr_t{parent}); }
    void Attach() { ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), kResultOk); }
    platform::WindowHandle EditorWindow() { return effect->Editor()->GetWindowHandle(); }
    // The editor's X window inside the host's.
    xcb_window_t EditorX() { return platform::x11::NativeWindow(EditorWindow()); }
    uint32_t Pixel(int px, int py) {
        // Syncs first, so drawing already sent to the X server is in place before the pixel is
        // read.
        x.Sync();
        return x.Pixel(EditorX(), px, py);
    }
    // A process call with no audio buses and no samples, carrying only the one parameter change.
    void ProcessChange(ParamID id, double value) {
        OneChange changes(id, value);
        ProcessData data{};
        data.symbolicSampleSize = kSample32;
        data.inputParameterChanges = &changes;
        ASSERT_EQ(effect->process(data), kResultOk);
    }
};

// A host stream that probes the plug-in lock at every call: a slow stream (a file, a growing buffer) must not
// hold the audio thread.
class LockProbingStream : public HostSide<IBStream> {
public:
    // The probe records, at each read and write, whether the calling thread holds the plug-in
    // lock.
    explicit LockProbingStream(RecursiveLock* lock) : probe(lock) {}
    tresult read(void* buffer, int32_t count, int32_t* done) override {
        probe.Probe();
        const auto n = std::min<int32_t>(count, static_cast<int32_t>(bytes.size()) - readAt_);
        std::memcpy(buffer, bytes.data() + readAt_, static_cast<size_t>(n));
        readAt_ += n;
        *done = n;
        return kResultOk;
    }
    tresult write(void* buffer, int32_t count, int32_t* done) override {
        probe.Probe();
        bytes.insert(bytes.end(), static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + count);
        *done = count;
        return kResultOk;
    }
    tresult seek(int64_t, int32_t, int64_t*) override { return kNotImplemented; }
    tresult tell(int64_t*) override { return kNotImplemented; }

    std::vector<uint8_t> bytes;
    LockProbe probe;

private:
    int32_t readAt_ = 0;
};

using LockProbingEffect = LockProbing<StandInEffect>;

TEST(Vst3State, TheStateIsCopiedAndTheHostsStreamWrittenAndReadOutsideThePluginLock) {
    auto* effect = new LockProbingEffect();
    ASSERT_EQ(effect->initialize(nullptr), kResultOk);
    {
        LockProbingStream saved(effect->PluginLock());
        ASSERT_EQ(static_cast<IEditController*>(effect)->getState(&saved), kResultOk);
        LockProbingStream loaded(effect->PluginLock());
        // The second stream reads back exactly the bytes the first one received.
        loaded.bytes = saved.bytes;
        ASSERT_EQ(static_cast<IEditController*>(effect)->setState(&loaded), kResultOk);
        // Every probe must have been reached at least once, and never while the lock was held.
        for (const LockProbe* probe : {&saved.probe, &loaded.probe, &effect->saves, &effect->loads}) {
            EXPECT_GT(probe->calls, 0);
            EXPECT_EQ(probe->callsHoldingTheLock, 0);
        }
    }
    static_cast<IComponent*>(effect)->terminate();
    EXPECT_EQ(static_cast<IComponent*>(effect)->release(), 0u);
}

TEST_F(Vst3Binding, HostRunLoopDrivesTheEditorsRedraw) {
    Attach();
    ASSERT_NE(EditorWindow(), nullptr);
    // Attaching registers exactly one timer and one descriptor handler with the host's loop.
    ASSERT_EQ(frame.timers.size(), 1u);
    ASSERT_EQ(frame.handlers.size(), 1u);
    frame.Tick();
    x.Sync();
    ASSERT_EQ(x.Children(parent), std::vector<xcb_window_t>{EditorX()});
    EXPECT_EQ(Pixel(5, 5), kBackground);
    // Enable is on (a full bar); Gain sits at 0 dB, the middle of its range (a half bar).
    EXPECT_EQ(Pixel(40, 30), kBar);
    // The Gain bar spans x 80 to 120 and y 20 to 220. At half value it fills y 120 to 220, so y
    // 200 is bar and y 40 is background.
    EXPECT_EQ(Pixel(100, 200), kBar);
    EXPECT_EQ(Pixel(100, 40), kBackground);

    // A change from the host's processing reaches the control and shows when the loop runs next.
    ProcessChange(StandInEffect::kGain, 1.0);
    frame.Tick();
    // At the top of the range the bar fills the whole height, so y 40 turns to bar colour.
    EXPECT_EQ(Pixel(100, 40), kBar);
    // A preset change waits for the loop, which recalls the preset (Gain at 0 dB) and shows it.
    ProcessChange(IEffectVST3::kPresetParamId, 0.0);
    // The preset is not recalled inside process: Gain still reads 1.0 until the loop runs.
    EXPECT_DOUBLE_EQ(effect->ParameterAt(StandInEffect::kGain)->NormalizedValue(), 1.0);
    frame.Tick();
    EXPECT_DOUBLE_EQ(effect->ParameterAt(StandInEffect::kGain)->NormalizedValue(), 0.5);
    EXPECT_EQ(Pixel(100, 40), kBackground);

    // The host's loop forgets the view when it closes.
    ASSERT_EQ(view->removed(), kResultOk);
    // Removing the view unregisters both the timer and the descriptor handler.
    EXPECT_TRUE(frame.timers.empty());
    EXPECT_TRUE(frame.handlers.empty());
    EXPECT_EQ(EditorWindow(), nullptr);
    EXPECT_EQ(effect->editorOpenings, 1);
    EXPECT_EQ(effect->editorClosings, 1);
}

TEST_F(Vst3Binding, EditsFromTheEditorReachTheComponentHandler) {
    Attach();
    frame.Tick();
    // Presses on the Gain bar at y 150 and drags up to y 120. Ticks between steps let the loop
    // handle each X event in turn.
    x.MoveTo(EditorX(), 100, 150);
    frame.Tick(2);
    x.Button(1, true);
    frame.Tick(2);
    x.MoveTo(EditorX(), 100, 120);
    frame.Tick(2);
    x.Button(1, false);
    frame.Tick(3);
    ASSERT_GE(handler.calls.size(), 3u);
    EXPECT_EQ(handler.calls.front(), "begin 1");
    EXPECT_EQ(handler.calls[1], "perform 1");
    EXPECT_EQ(handler.calls.back(), "end 1");
    // Moving up raises the vertical knob, so Gain ends above 0 dB.
    EXPECT_GT(effect->ParameterAt(StandInEffect::kGain)->Value(), 0.0);
}

TEST_F(Vst3Binding, RightClickOnAParameterControlOpensTheHostsMenu) {
    Attach();
    frame.Tick();
    // Button 3 at (100, 150) lands on the Gain bar.
    x.Click(EditorX(), 100, 150, 3);
    frame.Tick(3);
    ASSERT_EQ(handler.menuRequests.size(), 1u);
    EXPECT_EQ(handler.menuRequests[0].first, view);
    EXPECT_EQ(handler.menuRequests[0].second, static_cast<ParamID>(StandInEffect::kGain));
    ASSERT_EQ(handler.menu.popups.size(), 1u);
    // The menu pops up at the click's coordinates inside the editor.
    EXPECT_EQ(handler.menu.popups[0], (std::pair<int32_t, int32_t>{100, 150}));
    EXPECT_EQ(handler.menu.releases, 1);
    // A right click sends no edits.
    EXPECT_TRUE(handler.calls.empty());

    // Without the host's menu interface nothing is asked; neither on the panel, which has no parameter.
    handler.offersMenus = false;
    x.Click(EditorX(), 100, 150, 3);
    frame.Tick(3);
    handler.offersMenus = true;
    // (300, 250) lies outside both bars, on the panel alone.
    x.Click(EditorX(), 300, 250, 3);
    frame.Tick(3);
    EXPECT_EQ(handler.menuRequests.size(), 1u);
    view->removed();
}

TEST_F(Vst3Binding, ResizeFollowsAtOnceWhetherOrNotTheHostAnswers) {
    // Without an open view nothing is asked.
    effect->RequestEditorResize(500, 300);
    EXPECT_TRUE(frame.resizes.empty());
    EXPECT_EQ(effect->editorResizes, 0);

    Attach();
    frame.answer = false;
    // With answer false, the notice is counted at once and the request stays pending.
    effect->Editor()->Resize(640, 300);
    ASSERT_EQ(frame.resizes.size(), 1u);
    EXPECT_EQ(frame.resizes[0].right, 640);
    EXPECT_EQ(effect->editorResizes, 1);
    auto* plugView = static_cast<IEffectVST3View*>(view);
    EXPECT_TRUE(plugView->ResizeRequested());

    // The host's late answer completes the request without a second notice; an unrequested size sends none.
    ViewRect rect{0, 0, 640, 300};
    // A late answer matching the pending size completes the request.
    EXPECT_EQ(view->onSize(&rect), kResultOk);
    EXPECT_FALSE(plugView->ResizeRequested());
    ViewRect other{0, 0, 700, 320};
    // A size that was never requested is accepted: the view rect follows it, but no notice is
    // sent.
    EXPECT_EQ(view->onSize(&other), kResultOk);
    EXPECT_EQ(effect->editorResizes, 1);
    EXPECT_EQ(plugView->ViewRect().right, 700);

    // The editor keeps drawing into its new back buffer.
    frame.Tick();
    // The editor's X window keeps the 640 width it was given, even though the view rect now reads
    // 700.
    EXPECT_EQ(x.GeometryOf(EditorX()).width, 640);
    // x 600 lies inside the panel, which spans 640.
    EXPECT_EQ(Pixel(600, 5), kBackground);
    view->removed();
}

TEST_F(Vst3Binding, OnlyTheAttachedViewResizesAndClosesTheEditor) {
    IPlugView* second = effect->createView("editor");
    ASSERT_NE(second, nullptr);
    FrameWithLoop secondFrame;
    second->setFrame(&secondFrame);
    const xcb_window_t otherParent = x.CreateWindow(0, 0, 700, 400);
    ASSERT_EQ(second->attached(reinterpret_cast<void*>(uintptr_t{otherParent}), "X11EmbedWindowID"),
              kResultOk);
    // While another view holds the editor, attaching this one fails.
    EXPECT_EQ(view->attached(Parent(), "X11EmbedWindowID"), kResultFalse);
    // The resize request goes only to the attached view's frame.
    effect->Editor()->Resize(500, 300);
    EXPECT_TRUE(frame.resizes.empty());
    EXPECT_EQ(secondFrame.resizes.size(), 1u);
    // Removing a view that is not attached fails and leaves the editor open.
    EXPECT_EQ(view->removed(), kResultFalse);
    EXPECT_NE(EditorWindow(), nullptr);
    EXPECT_EQ(second->release(), 0u); // released while open: it closes the editor itself
    EXPECT_EQ(EditorWindow(), nullptr);
    EXPECT_TRUE(secondFrame.timers.empty());
    EXPECT_TRUE(secondFrame.handlers.empty());
    x.DestroyWindow(otherParent);
    // Once the second view has closed the editor, the first can attach.
    Attach();
    view->removed();
}

} // namespace
