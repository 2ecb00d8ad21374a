// The X11 backend below the editor: attaching to host windows, the run-loop registration, key translation and
// opening addresses.

#include "ForeignParentWindow.h"
#include "RecordingWindow.h"
#include "TempFolder.h"
#include "X11TestHost.h"
#include "platform/Backend.h"
#include "platform/Headless.h"
#include "platform/Menu.h"
#include "platform/PollRunLoop.h"
#include "platform/Shell.h"
#include "platform/Window.h"
#include "platform/X11.h"
#include "platform/X11Drawing.h"
#include "platform/X11Keyboard.h"
#include "tests/HeapInUse.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::WindowHandle;

struct RecordingLoop : platform::RunLoop {
    struct Registration {
        platform::RunLoopTask* task;
        int fd;
        unsigned periodMs;
    };
    std::vector<Registration> registered;
    int unregistered = 0;
    bool refuse = false;

    bool Register(platform::RunLoopTask& task, int fd, unsigned periodMs) override {
        if (refuse)
            return false;
        registered.push_back({&task, fd, periodMs});
        return true;
    }
    void Unregister(platform::RunLoopTask&) override { ++unregistered; }
};

class X11BackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.Connected()) << "no X display: tools/test.sh starts Xvfb and sets DISPLAY";
        parent = display.CreateWindow(10, 10, 300, 200);
    }
    void TearDown() override {
        display.DestroyWindow(parent);
        platform::UnregisterWindowClass("Recording", nullptr);
        platform::headless::Install();
    }

    // A window of the recording class (RecordingWindow.h) at the top left of the host window, the log
    // emptied.
    WindowHandle RecordingChild(WindowHandle host, int width, int height, bool visible = true) {
        platform::testing::Log().clear();
        platform::RegisterWindowClass({"Recording", platform::ClassDoubleClicks,
                                       platform::testing::RecordingProcedure, nullptr,
                                       platform::CursorShape::Arrow});
        unsigned style = platform::StyleChild;
        if (visible)
            style |= platform::StyleVisible;
        return platform::CreateChildWindow("Recording", "", style, 0, 0, width, height, host, nullptr,
                                           nullptr);
    }

    // Clicks the recording window at (x, y) with the left button; answers the presses it received once the
    // release came.
    std::vector<platform::testing::Received> PressesOfAClick(platform::PollRunLoop& loop, WindowHandle window,
                                                             int x, int y) {
        using platform::testing::MessagesOf;
        platform::testing::Log().clear();
        display.Click(platform::x11::NativeWindow(window), x, y);
        EXPECT_TRUE(
            loop.RunUntil([&] { return !MessagesOf(window, platform::MsgLeftButtonUp).empty(); }, 2000));
        return MessagesOf(window, platform::MsgLeftButtonDown);
    }

    // Runs a menu of the host window modally; meanwhile, from another thread, the host does what it does,
    // after which Escape closes the menu (the notices of what the host did reach the menu's loop first).
    // False when the menu never showed.
    bool WhileAMenuRuns(WindowHandle host, const std::function<void()>& hostDoes) {
        platform::MenuHandle menu = platform::CreatePopupMenu();
        platform::AppendMenuCommand(menu, 1, "Momentary", 0);
        bool shown = false;
        std::thread robot([&] {
            X11TestHost own;
            const std::vector<xcb_window_t> menus = own.WaitForPopupWindows();
            if (menus.empty())
                return;
            shown = true;
            hostDoes();
            constexpr uint32_t kEscape = 0xFF1B;
            own.Key(kEscape, true);
            own.Key(kEscape, false);
            own.EscapeIfStillShown(menus[0]);
        });
        platform::TrackPopupMenu(menu, platform::Point{20, 30}, host);
        robot.join();
        platform::DestroyMenu(menu);
        return shown;
    }

    X11TestHost display;
    xcb_window_t parent = XCB_NONE;
};

TEST_F(X11BackendTest, AttachingRegistersOneTaskWithTheConnectionAndDetachingUnregistersIt) {
    RecordingLoop loop;
    const WindowHandle host = platform::x11::AttachHostWindow(parent, loop);
    ASSERT_NE(host, nullptr);
    ASSERT_EQ(loop.registered.size(), 1u);
    EXPECT_GE(loop.registered[0].fd, 0);
    EXPECT_EQ(loop.registered[0].periodMs, 8u);
    // The host window stands for the parent: same size, shown by the parent itself.
    EXPECT_EQ(platform::GetClientRect(host), (platform::Rect{0, 0, 300, 200}));
    EXPECT_EQ(platform::x11::NativeWindow(host), parent);
    // Running the task with nothing pending is harmless.
    loop.registered[0].task->Run();
    platform::x11::DetachHostWindow(host);
    EXPECT_EQ(loop.unregistered, 1);
    EXPECT_FALSE(platform::IsWindow(host));
    EXPECT_TRUE(display.Children(parent).empty());
    EXPECT_EQ(platform::x11::ErrorCount(), 0u);
}

TEST_F(X11BackendTest, AttachingFailsCleanlyWithoutAWindowADisplayOrALoop) {
    RecordingLoop loop;
    // An id that names no window of the display.
    EXPECT_EQ(platform::x11::AttachHostWindow(0x7FFFFFF, loop), nullptr);
    RecordingLoop refusing;
    refusing.refuse = true;
    EXPECT_EQ(platform::x11::AttachHostWindow(parent, refusing), nullptr);
    const std::string previous = std::getenv("DISPLAY");
    setenv("DISPLAY", ":999", 1);
    EXPECT_EQ(platform::x11::AttachHostWindow(parent, loop), nullptr);
    setenv("DISPLAY", previous.c_str(), 1);
    EXPECT_TRUE(loop.registered.empty());
    EXPECT_TRUE(display.Children(parent).empty());
}

// A host sizes the window it handed over whenever it likes: often only after the editor attached (once it has
// asked for the editor's size), and again when the user resizes its window. Clicks anywhere within the
// parent's size of the moment reach the window under them, and the host's window is only followed, never
// sized.
TEST_F(X11BackendTest, TheHostWindowFollowsTheSizeThatAnotherProcessGivesItsWindow) {
    ForeignParentWindow foreign(1, 1, 34);
    ASSERT_NE(foreign.Parent(), 0u) << "the helper process did not start";
    platform::PollRunLoop loop;
    const WindowHandle host = platform::x11::AttachHostWindow(foreign.Parent(), loop);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(platform::GetClientRect(host), (platform::Rect{0, 0, 1, 1}));
    const WindowHandle child = RecordingChild(host, 700, 500);
    ASSERT_NE(child, nullptr);

    struct Step {
        int width;
        int height;
        platform::Point click;
    };
    for (const Step& step :
         {Step{600, 400, {550, 350}}, Step{300, 200, {250, 150}}, Step{700, 500, {650, 460}}}) {
        SCOPED_TRACE(step.width);
        ASSERT_TRUE(foreign.Resize(step.width, step.height));
        const platform::Rect size{0, 0, step.width, step.height};
        EXPECT_TRUE(loop.RunUntil([&] { return platform::GetClientRect(host) == size; }, 2000));
        const auto presses = PressesOfAClick(loop, child, step.click.x, step.click.y);
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(platform::PointX(presses[0].second), step.click.x);
        EXPECT_EQ(platform::PointY(presses[0].second), step.click.y);
        const X11TestHost::Geometry parent = display.GeometryOf(foreign.Parent());
        EXPECT_EQ(parent.width, step.width);
        EXPECT_EQ(parent.height, step.height);
        EXPECT_EQ(parent.y, 34);
    }
    platform::DestroyWindow(child);
    platform::x11::DetachHostWindow(host);
    EXPECT_EQ(platform::x11::ErrorCount(), 0u);
}

// A host may make its window as large as X allows: the host window follows it without holding pixels for it,
// and the editor's window keeps its size and its clicks.
TEST_F(X11BackendTest, TheLargestParentCostsTheHostWindowNoPixels) {
    ForeignParentWindow foreign(1, 1, 34);
    ASSERT_NE(foreign.Parent(), 0u) << "the helper process did not start";
    platform::PollRunLoop loop;
    const WindowHandle host = platform::x11::AttachHostWindow(foreign.Parent(), loop);
    ASSERT_NE(host, nullptr);
    const WindowHandle child = RecordingChild(host, 935, 575);
    ASSERT_NE(child, nullptr);
    const size_t before = HeapBytesInUse();
    ASSERT_TRUE(foreign.Resize(32767, 32767));
    const platform::Rect largest{0, 0, 32767, 32767};
    EXPECT_TRUE(loop.RunUntil([&] { return platform::GetClientRect(host) == largest; }, 5000));
    EXPECT_LT(HeapBytesInUse(), before + (size_t{300} << 20));
    EXPECT_EQ(platform::GetClientRect(child), (platform::Rect{0, 0, 935, 575}));
    EXPECT_EQ(PressesOfAClick(loop, child, 900, 550).size(), 1u);
    platform::DestroyWindow(child);
    platform::x11::DetachHostWindow(host);
    EXPECT_EQ(platform::x11::ErrorCount(), 0u);
}

// The host may size its window while a menu of the editor runs modally: the host window still follows, so
// that clicks within the new size reach the editor once the menu is gone.
TEST_F(X11BackendTest, TheHostWindowFollowsItsParentWhileAMenuRuns) {
    ForeignParentWindow foreign(300, 200, 34);
    ASSERT_NE(foreign.Parent(), 0u) << "the helper process did not start";
    platform::PollRunLoop loop;
    const WindowHandle host = platform::x11::AttachHostWindow(foreign.Parent(), loop);
    ASSERT_NE(host, nullptr);
    const WindowHandle child = RecordingChild(host, 700, 500);
    ASSERT_NE(child, nullptr);
    bool resized = false;
    ASSERT_TRUE(WhileAMenuRuns(host, [&] { resized = foreign.Resize(600, 400); })) << "no menu";
    ASSERT_TRUE(resized);
    EXPECT_EQ(platform::GetClientRect(host), (platform::Rect{0, 0, 600, 400}));

    EXPECT_EQ(PressesOfAClick(loop, child, 550, 350).size(), 1u);
    platform::DestroyWindow(child);
    platform::x11::DetachHostWindow(host);
    EXPECT_EQ(platform::x11::ErrorCount(), 0u);
}

// The host may close its window while a menu of the editor runs modally: the editor's windows went with it,
// and closing the editor afterwards asks the server to destroy none of them again.
TEST_F(X11BackendTest, WindowsThatWentWithTheParentDuringAMenuAreNotDestroyedAgain) {
    auto foreign = std::make_unique<ForeignParentWindow>(300, 200, 34);
    ASSERT_NE(foreign->Parent(), 0u) << "the helper process did not start";
    platform::PollRunLoop loop;
    const WindowHandle host = platform::x11::AttachHostWindow(foreign->Parent(), loop);
    ASSERT_NE(host, nullptr);
    // Not shown, so that no drawing of it can meet it on the way out (the server may destroy a window before
    // its owner can know; that error is not what this is about).
    const WindowHandle child = RecordingChild(host, 300, 200, false);
    ASSERT_NE(child, nullptr);
    const unsigned errorsBefore = platform::x11::ErrorCount();
    // The helper destroys its windows and ends.
    ASSERT_TRUE(WhileAMenuRuns(host, [&] { foreign.reset(); })) << "no menu";
    platform::DestroyWindow(child);
    platform::x11::DetachHostWindow(host);
    EXPECT_EQ(platform::x11::ErrorCount(), errorsBefore);
}

// A host's loop may hand the editor its events late, several at once (a VST2 host idles it every 40 ms or
// less often while busy): double clicks are told by the times of the presses, not by when they are read.
TEST_F(X11BackendTest, DoubleClicksGoByTheTimesOfThePressesNotOfTheirReading) {
    using platform::testing::Log;
    using platform::testing::MessagesOf;
    platform::PollRunLoop loop;
    const WindowHandle host = platform::x11::AttachHostWindow(parent, loop);
    ASSERT_NE(host, nullptr);
    const WindowHandle child = RecordingChild(host, 300, 200);
    ASSERT_NE(child, nullptr);
    const xcb_window_t shown = platform::x11::NativeWindow(child);
    loop.RunFor(20);
    struct Case {
        int pauseMs;
        bool isDouble;
    };
    // The double click comes without a pause: on a loaded machine a pause of the test's own may stretch
    // beyond the double-click time.
    for (const Case& c : {Case{700, false}, Case{0, true}}) {
        SCOPED_TRACE(c.pauseMs);
        Log().clear();
        // Both clicks are queued before the loop reads the first.
        display.Click(shown, 100, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.pauseMs));
        display.Click(shown, 101, 100);
        EXPECT_TRUE(
            loop.RunUntil([&] { return MessagesOf(child, platform::MsgLeftButtonUp).size() == 2; }, 2000));
        EXPECT_EQ(MessagesOf(child, platform::MsgLeftDoubleClick).size(), c.isDouble ? 1u : 0u);
        EXPECT_EQ(MessagesOf(child, platform::MsgLeftButtonDown).size(), c.isDouble ? 1u : 2u);
        // The next click starts afresh.
        loop.RunFor(600);
    }
    platform::DestroyWindow(child);
    platform::x11::DetachHostWindow(host);
}

TEST_F(X11BackendTest, AnAddressReachesXdgOpenAsOneArgumentWithoutAShellAndStartsItClean) {
    platform::testing::TempFolder folder;
    const std::string record = folder.File("arguments");
    const std::string script = folder.File("xdg-open");
    // It also writes whether it got a file of ours (one left open across exec) and its blocked signals.
    const int inherited = open("/dev/null", O_RDONLY);
    ASSERT_GE(inherited, 3);
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &usr1, &before);
    std::ofstream(script)
        << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << record << ".tmp\"\n"
        << "if [ -e /proc/$$/fd/" << inherited << " ]; then echo inherited; fi >> \"" << record
        << ".tmp\"\nwhile read -r k v; do if [ \"$k\" = SigBlk: ]; then echo \"$k $v\"; fi; done"
        << " < /proc/$$/status >> \"" << record << ".tmp\"\nmv \"" << record << ".tmp\" \"" << record
        << "\"\n";
    chmod(script.c_str(), 0755);
    const std::string path = std::getenv("PATH");
    setenv("PATH", (folder.path.string() + ":" + path).c_str(), 1);

    RecordingLoop loop;
    const WindowHandle host = platform::x11::AttachHostWindow(parent, loop);
    ASSERT_NE(host, nullptr);
    const std::string address = "https://example.com/a b?q='x'&r=\"y\";touch $(echo pwned)`id`";
    EXPECT_GT(platform::ShellOpen("open", address.c_str()), 32);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!std::ifstream(record) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(record);
    const std::string received((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(received, "1\n" + address + "\nSigBlk: 0000000000000000\n");
    platform::x11::DetachHostWindow(host);
    setenv("PATH", path.c_str(), 1);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    close(inherited);
}

TEST_F(X11BackendTest, GreyedItemsCannotBeChosenAndSubmenusOpenBesideTheirItem) {
    platform::PollRunLoop loop;
    const WindowHandle host = platform::x11::AttachHostWindow(parent, loop);
    ASSERT_NE(host, nullptr);
    platform::MenuHandle menu = platform::CreatePopupMenu();
    platform::AppendMenuCommand(menu, 1, "Momentary", 0);
    platform::AppendMenuCommand(menu, 2, "Greyed", platform::MenuItemGreyed);
    platform::AppendMenuSeparator(menu);
    platform::MenuHandle submenu = platform::CreatePopupMenu();
    platform::AppendMenuCommand(submenu, 7, "Inside", 0);
    platform::AppendSubmenu(menu, submenu, "More");

    std::vector<X11TestHost::Geometry> seen;
    std::thread robot([&] {
        X11TestHost own;
        const auto first = own.WaitForPopupWindows(1);
        if (first.empty())
            return;
        // Items: 4 pixels of margin, 22 each, a separator of 9.
        own.Click(first[0], 40, 4 + 22 + 11); // the greyed one: nothing happens
        own.MoveTo(first[0], 40, 4 + 2 * 22 + 9 + 11);
        own.MoveTo(first[0], 41, 4 + 2 * 22 + 9 + 11);
        const auto both = own.WaitForPopupWindows(2);
        for (xcb_window_t window : both)
            seen.push_back(own.GeometryOf(window));
        if (both.size() == 2)
            own.Click(both[1], 40, 4 + 11);
        own.EscapeIfStillShown(first[0]);
    });
    // The menu runs modally on this thread; the robot answers it from its own.
    platform::TrackPopupMenu(menu, platform::Point{20, 30}, host);
    robot.join();
    platform::QueuedMessage command;
    ASSERT_TRUE(platform::TakeMessage(host, platform::MsgCommand, command));
    EXPECT_EQ(platform::CommandId(command.first), 7);
    EXPECT_TRUE(loop.RunUntil([&] { return display.PopupWindows().empty(); }, 1000));
    // The menu opened at the point given (within the host window), the submenu over its right edge at the
    // height of its item.
    ASSERT_EQ(seen.size(), 2u);
    const X11TestHost::Geometry placed = display.GeometryOf(parent);
    EXPECT_EQ(seen[0].x, placed.x + 20);
    EXPECT_EQ(seen[0].y, placed.y + 30);
    EXPECT_EQ(seen[1].x, seen[0].x + seen[0].width - 2);
    EXPECT_EQ(seen[1].y, seen[0].y + 2 * 22 + 9);
    platform::DestroyMenu(menu);
    platform::x11::DetachHostWindow(host);
    EXPECT_EQ(platform::x11::ErrorCount(), 0u);
}

// A window whose first press reads the clipboard (events that come meanwhile wait for the next pump) and
// whose second press closes the editor and detaches, as a host may do from a plug-in's call.
struct DetachingOnSecondPress {
    static inline int presses = 0;
    static inline WindowHandle host = nullptr;
    static intptr_t Procedure(WindowHandle window, unsigned message, uintptr_t first, intptr_t second) {
        if (message == platform::MsgLeftButtonDown && ++presses == 1)
            platform::ClipboardHasText();
        else if (message == platform::MsgLeftButtonDown)
            platform::x11::DetachHostWindow(host);
        return platform::DefaultWindowProcedure(window, message, first, second);
    }
};

TEST_F(X11BackendTest, AHandlerMayDetachWhileEventsFromTheClipboardWaitAreStillQueued) {
    platform::PollRunLoop loop;
    DetachingOnSecondPress::presses = 0;
    DetachingOnSecondPress::host = platform::x11::AttachHostWindow(parent, loop);
    ASSERT_NE(DetachingOnSecondPress::host, nullptr);
    platform::RegisterWindowClass({"DetachingOnSecondPress", 0, DetachingOnSecondPress::Procedure, nullptr,
                                   platform::CursorShape::Arrow});
    const WindowHandle child = platform::CreateChildWindow(
        "DetachingOnSecondPress", "", platform::StyleChild | platform::StyleVisible, 0, 0, 300, 200,
        DetachingOnSecondPress::host, nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    const xcb_window_t shown = platform::x11::NativeWindow(child);
    loop.RunFor(20);
    // Both clicks are queued before the loop reads the first.
    display.MoveTo(shown, 100, 100);
    display.Click(shown, 100, 100);
    display.Click(shown, 100, 100);
    EXPECT_TRUE(loop.RunUntil([] { return DetachingOnSecondPress::presses == 2; }, 2000));
    EXPECT_FALSE(platform::IsWindow(DetachingOnSecondPress::host));
    EXPECT_EQ(loop.TaskCount(), 0u);
    EXPECT_TRUE(display.Children(parent).empty());
    platform::UnregisterWindowClass("DetachingOnSecondPress", nullptr);
}

TEST_F(X11BackendTest, AMenuIsNotShownWhileAnotherClientHoldsThePointer) {
    platform::PollRunLoop loop;
    const WindowHandle host = platform::x11::AttachHostWindow(parent, loop);
    ASSERT_NE(host, nullptr);
    platform::MenuHandle menu = platform::CreatePopupMenu();
    platform::AppendMenuCommand(menu, 1, "Momentary", 0);
    // The host in the middle of a drag of its own.
    auto* grab =
        xcb_grab_pointer_reply(display.Connection(),
                               xcb_grab_pointer(display.Connection(), 0, parent, 0, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
                               nullptr);
    ASSERT_TRUE(grab && grab->status == XCB_GRAB_STATUS_SUCCESS);
    free(grab);
    platform::TrackPopupMenu(menu, platform::Point{20, 30}, host);
    xcb_ungrab_pointer(display.Connection(), XCB_CURRENT_TIME);
    display.Sync();
    platform::QueuedMessage command;
    EXPECT_FALSE(platform::TakeMessage(host, platform::MsgCommand, command));
    // The menu's window went again (the server may handle our query before the backend's destroy).
    EXPECT_TRUE(loop.RunUntil([&] { return display.PopupWindows().empty(); }, 1000));
    platform::DestroyMenu(menu);
    platform::x11::DetachHostWindow(host);
    EXPECT_EQ(platform::x11::ErrorCount(), 0u);
}

// A display server on an abstract socket of its own that reads each client's first bytes and, after a delay,
// drops the connection, counting the clients.
class DroppingServer {
public:
    explicit DroppingServer(int delayMs) : delayMs_(delayMs) {
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        for (int number = 40000 + getpid() % 20000; number < 62000 && display_.empty(); number += 97) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
            std::copy(name.begin(), name.end(), address.sun_path + 1); // abstract: sun_path[0] stays 0
            if (bind(listener_, reinterpret_cast<sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0)
                display_ = ":" + std::to_string(number);
        }
        listen(listener_, 8);
        thread_ = std::thread([this] {
            for (;;) {
                const int client = accept(listener_, nullptr, nullptr);
                if (client < 0)
                    return;
                ++clients;
                char setup[64];
                (void)!read(client, setup, sizeof setup);
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
                close(client);
            }
        });
    }
    ~DroppingServer() {
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    const std::string& Display() const { return display_; }

    std::atomic<int> clients{0};

private:
    int delayMs_;
    int listener_ = -1;
    std::string display_;
    std::thread thread_;
};

TEST(X11Connect, ADroppedConnectionIsTriedAgainOnlyWhenItFailedAtOnce) {
    struct Case {
        int delayMs;
        bool triedAgain;
    };
    const std::string previous = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    for (const Case& c : {Case{0, true}, Case{600, false}}) {
        SCOPED_TRACE(c.delayMs);
        DroppingServer server(c.delayMs);
        ASSERT_FALSE(server.Display().empty()) << "no free display number";
        setenv("DISPLAY", server.Display().c_str(), 1);
        EXPECT_EQ(platform::x11::Connect(nullptr), nullptr);
        EXPECT_EQ(server.clients > 1, c.triedAgain) << server.clients << " connections";
    }
    setenv("DISPLAY", previous.c_str(), 1);
}

// A display that goes away in the middle of a paint (a message box or the text-entry box drawing): the
// connection answers a request size of 0, and the pixels are dropped instead of looping or throwing.
TEST(X11Drawing, PixelsForABrokenConnectionAreDropped) {
    xcb_connection_t* broken = xcb_connect_to_fd(-1, nullptr);
    ASSERT_NE(xcb_connection_has_error(broken), 0);
    for (const int width : {1, 16, 935}) {
        SCOPED_TRACE(width);
        const std::vector<uint32_t> pixels(static_cast<size_t>(width) * 20, 0x123456);
        platform::x11::PutPixels(broken, 1, 1, 24, platform::Rect{0, 0, width, 20}, pixels.data(), width, 0,
                                 0);
    }
    xcb_disconnect(broken);
}

TEST(X11Keyboard, KeySymbolsBecomeVirtualKeysAndCharacters) {
    struct Case {
        uint32_t keysym;
        unsigned key;
        unsigned character;
    };
    const Case cases[] = {
        {'a', platform::KeyA, 'a'},
        {'Z', platform::KeyA + 25, 'Z'},
        {'7', platform::Key0 + 7, '7'},
        {'.', 0, '.'},
        {'-', 0, '-'},
        {' ', platform::KeySpace, ' '},
        {0xFF08, platform::KeyBackspace, platform::KeyBackspace}, // BackSpace
        {0xFF0D, platform::KeyReturn, platform::KeyReturn},       // Return
        {0xFF8D, platform::KeyReturn, platform::KeyReturn},       // KP_Enter
        {0xFF1B, platform::KeyEscape, 0},                         // Escape
        {0xFF52, platform::KeyUp, 0},                             // Up
        {0xFF99, platform::KeyDown, 0},                           // KP_Down
        {0xFFB3, platform::KeyNumpad0 + 3, '3'},                  // KP_3
        {0xFFAE, 0, '.'},                                         // KP_Decimal
        {0xFFAD, 0, '-'},                                         // KP_Subtract
        {0xFFE1, platform::KeyShift, 0},                          // Shift_L
        {0xFFE4, platform::KeyControl, 0},                        // Control_R
        {0xFFE9, platform::KeyAlt, 0},                            // Alt_L
        {0xFFBF, platform::KeyF1 + 1, 0},                         // F2
        {0xE9, 0, 0xE9},                                          // eacute
        {0x01000000 + 0x20AC, 0, 0x20AC},                         // EuroSign as a Unicode key symbol
        {0xFE03, 0, 0},                                           // ISO_Level3_Shift
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        EXPECT_EQ(platform::x11::VirtualKeyOf(c.keysym), c.key);
        EXPECT_EQ(platform::x11::CharacterOf(c.keysym), c.character);
    }
}

} // namespace
