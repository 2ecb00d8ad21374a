// The editor in a real X11 window: a host window made on the display as a host makes it, the editor as its
// child, pixels read back from the server and input sent through XTEST.

#include "EditorTestDoubles.h"

#include "../../platform/ForeignParentWindow.h"
#include "../../platform/X11TestHost.h"
#include "framework/IParameter.h"
#include "framework/graphics/IGraphicsWin.h"
#include "framework/graphics/IKnobControl.h"
#include "platform/Headless.h"
#include "platform/PollRunLoop.h"
#include "platform/Raster.h"
#include "platform/Window.h"
#include "platform/X11.h"

#include <gtest/gtest.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

namespace {

using platform::PollRunLoop;
using platform::WindowHandle;

constexpr uint32_t kBackground = 0x202830;
constexpr uint32_t kBarEmpty = 0x505050;
constexpr uint32_t kBarFull = 0x4FB78D;
constexpr uint32_t kModeColour = 0x9E4132;
constexpr uint32_t kLevelColour = 0x3465A4;
constexpr int kWaitMs = 5000;

enum Parameter : int32_t { kGain, kMode, kLevel, kParameterCount };

const IRECT kBarRect{40, 40, 80, 200};
const IRECT kModeRect{120, 40, 260, 70};
const IRECT kLevelRect{120, 100, 260, 130};

// Fills its rectangle with one colour.
class FillControl : public IControl {
public:
    FillControl(IEffectBase* plug, const IRECT& rect, int32_t param, uint32_t colour)
        : IControl(plug, rect, param, IBlend{0, 1.0f}), colour(colour) {}
    bool Draw(IGraphics* graphics) override {
        const IRECT& r = GetDrawRECT();
        Raster_FillRect(graphics->GetBackBuffer(), r.L, r.T, r.R - r.L, r.B - r.T, 0xFF000000 | colour, 1.0f,
                        Raster_ModeCopy);
        return true;
    }
    uint32_t colour;
};

// A vertical fader: dragged up it rises; its filled part grows from the bottom with the value.
class BarKnob : public IKnobControl {
public:
    BarKnob(IEffectBase* plug, const IRECT& rect, int32_t param)
        : IKnobControl(plug, rect, param, kVertical, 1.0) {}
    bool Draw(IGraphics* graphics) override {
        const IRECT& r = GetDrawRECT();
        const int filled = static_cast<int>(std::lround(GetValue() * (r.B - r.T)));
        Raster_FillRect(graphics->GetBackBuffer(), r.L, r.T, r.R - r.L, r.B - r.T, 0xFF000000 | kBarEmpty,
                        1.0f, Raster_ModeCopy);
        Raster_FillRect(graphics->GetBackBuffer(), r.L, r.B - filled, r.R - r.L, filled,
                        0xFF000000 | kBarFull, 1.0f, Raster_ModeCopy);
        return true;
    }
};

// An editor on a plug-in with a fader, a mode selector (menu on a right click) and a level with a value
// prompt (text entry on a right click), inside a host window on the display.
struct OpenEditor {
    std::unique_ptr<RecordingPlug> plug;
    IGraphicsWin* editor = nullptr; // owned by the plug-in
    xcb_window_t parent = XCB_NONE;
    WindowHandle host = nullptr;
    // The host's window when another process owns it.
    std::unique_ptr<ForeignParentWindow> foreign;

    // With `toolbar` at 0 the host's window is a top-level window of the test's own at (x, y), at the
    // editor's size; otherwise it belongs to another process, lies that far below the top of its top-level
    // window, is 1 x 1 when the editor opens and gets the editor's size afterwards.
    void Open(X11TestHost& display, PollRunLoop& loop, ApiKind api, int x, int y, int toolbar = 0) {
        plug = std::make_unique<RecordingPlug>(api, kParameterCount);
        plug->ParameterAt(kGain)->DefineDouble("Gain", 0.0, 0.0, 1.0, 0.001);
        plug->ParameterAt(kMode)->DefineEnum("Mode", 0, 3);
        plug->ParameterAt(kMode)->AddDisplayText(0, "Momentary");
        plug->ParameterAt(kMode)->AddDisplayText(1, "Short Term");
        plug->ParameterAt(kMode)->AddDisplayText(2, "Integrated");
        plug->ParameterAt(kLevel)->DefineDouble("Level", -23.0, -60.0, 0.0, 0.1, "LUFS");
        editor = new IGraphicsWin(plug.get());
        plug->AttachEditor(editor);
        editor->CreateBackBuffer();
        editor->ShowTooltips(true);
        editor->HandleMouseOver(true);
        editor->AttachControl(
            new FillControl(plug.get(), IRECT{0, 0, editor->Width(), editor->Height()}, -1, kBackground));
        auto* bar = new BarKnob(plug.get(), kBarRect, kGain);
        bar->SetTooltip("Gain");
        editor->AttachControl(bar);
        for (auto [rect, param, colour] :
             {std::tuple{kModeRect, kMode, kModeColour}, std::tuple{kLevelRect, kLevel, kLevelColour}}) {
            auto* control = new FillControl(plug.get(), rect, param, colour);
            control->SetPromptDisabled(false);
            editor->AttachControl(control);
        }
        for (int32_t i = 0; i < kParameterCount; ++i)
            editor->SetControlsFromPlug(i, plug->ParameterAt(i)->NormalizedValue(), true);
        if (toolbar > 0) {
            foreign = std::make_unique<ForeignParentWindow>(1, 1, toolbar);
            parent = foreign->Parent();
            ASSERT_NE(parent, XCB_NONE) << "the helper process did not start";
        } else {
            // As a host's window, it takes the keys that reach it.
            parent = display.CreateWindow(x, y, editor->Width(), editor->Height(), XCB_EVENT_MASK_KEY_PRESS);
        }
        host = platform::x11::AttachHostWindow(parent, loop);
        ASSERT_NE(host, nullptr);
        ASSERT_NE(editor->OpenWindow(host), nullptr);
        if (foreign) {
            ASSERT_TRUE(foreign->Resize(editor->Width(), editor->Height()));
        }
    }
    void Close(X11TestHost& display) {
        if (editor)
            editor->CloseWindow();
        platform::x11::DetachHostWindow(host);
        plug.reset();
        editor = nullptr;
        if (parent && !foreign)
            display.DestroyWindow(parent);
        foreign.reset();
        parent = XCB_NONE;
    }
    xcb_window_t Window() const { return platform::x11::NativeWindow(editor->GetWindowHandle()); }
    double Value(int32_t param) const { return plug->ParameterAt(param)->Value(); }
};

class EditorX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.Connected()) << "no X display: tools/test.sh starts Xvfb and sets DISPLAY";
        Open(first, ApiKind::Vst2);
    }
    void TearDown() override {
        first.Close(display);
        second.Close(display);
        EXPECT_EQ(platform::x11::ErrorCount(), 0u);
        // Back to the headless backend: the X11 backend and its font go.
        platform::headless::Install();
    }

    void Open(OpenEditor& editor, ApiKind api, int x = 40, int toolbar = 0) {
        editor.Open(display, loop, api, x, 30, toolbar);
        ASSERT_TRUE(Until([&] { return display.Pixel(editor.Window(), 5, 5) == kBackground; }))
            << "the editor never painted";
    }
    bool Until(const std::function<bool()>& done) { return loop.RunUntil(done, kWaitMs); }

    // Runs `act` on a thread of its own with a connection of its own, while this thread runs the loop (and
    // the modal menus and boxes in it) until `done`.
    bool WithRobot(const std::function<void(X11TestHost&)>& act, const std::function<bool()>& done) {
        std::thread robot([&] {
            X11TestHost own;
            act(own);
        });
        const bool reached = Until(done);
        robot.join();
        return reached;
    }

    X11TestHost display;
    PollRunLoop loop;
    OpenEditor first;
    OpenEditor second;
};

// Writes a window's pixels (its children's included) into the build tree, for a person to look at.
void WritePicture(X11TestHost& display, xcb_window_t window, const char* name) {
    std::filesystem::create_directories(CORVANE_PICTURE_DIR);
    EXPECT_TRUE(display.WritePng(window, std::string(CORVANE_PICTURE_DIR) + "/" + name));
}

// Waits (on the robot's thread) for a mapped override-redirect window; none when the time is up.
xcb_window_t WaitForPopup(X11TestHost& own) {
    const auto popups = own.WaitForPopupWindows(1, kWaitMs);
    return popups.empty() ? XCB_NONE : popups.back();
}

TEST_F(EditorX11Test, OpensAsTheHostWindowsOnlyChildAndShowsBackgroundAndControls) {
    const auto children = display.Children(first.parent);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], first.Window());
    const X11TestHost::Geometry geometry = display.GeometryOf(children[0]);
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 935);
    EXPECT_EQ(geometry.height, 575);
    EXPECT_TRUE(geometry.mapped);
    EXPECT_EQ(display.Pixel(children[0], 900, 550), kBackground);
    EXPECT_EQ(display.Pixel(children[0], 60, 120), kBarEmpty);
    EXPECT_EQ(display.Pixel(children[0], 190, 55), kModeColour);
    EXPECT_EQ(display.Pixel(children[0], 190, 115), kLevelColour);
}

TEST_F(EditorX11Test, ExposedAreaIsPaintedAgain) {
    // A window of another client covers the editor and goes away: the server discards those pixels.
    const xcb_window_t cover = display.CreateWindow(60, 50, 300, 200);
    display.DestroyWindow(cover);
    EXPECT_TRUE(Until([&] { return display.Pixel(first.Window(), 190, 55) == kModeColour; }));
    EXPECT_EQ(display.Pixel(first.Window(), 60, 120), kBarEmpty);
}

TEST_F(EditorX11Test, DragMovesTheFaderAndItsParameterAndDoubleClickResetsIt) {
    const xcb_window_t window = first.Window();
    display.MoveTo(window, 60, 180);
    display.Button(1, true);
    // Up by 40 of the fader's 160 pixels, partly outside the editor's window (the drag keeps the pointer).
    for (int y = 175; y >= 140; y -= 5)
        display.MoveTo(window, 60, y);
    display.MoveTo(window, 60, 140);
    ASSERT_TRUE(Until([&] { return std::abs(first.Value(kGain) - 0.25) < 1e-9; })) << first.Value(kGain);
    display.Button(1, false);
    EXPECT_TRUE(Until([&] { return display.Pixel(window, 60, 190) == kBarFull; }));
    EXPECT_EQ(display.Pixel(window, 60, 50), kBarEmpty);

    display.Click(window, 60, 100);
    display.Click(window, 61, 101);
    EXPECT_TRUE(Until([&] { return first.Value(kGain) == 0.0; })) << first.Value(kGain);
    EXPECT_TRUE(Until([&] { return display.Pixel(window, 60, 190) == kBarEmpty; }));
}

TEST_F(EditorX11Test, WheelTurnsTheFader) {
    display.MoveTo(first.Window(), 60, 100);
    for (int notch = 0; notch < 3; ++notch) {
        display.Button(4, true);
        display.Button(4, false);
    }
    EXPECT_TRUE(Until([&] { return std::abs(first.Value(kGain) - 0.03) < 1e-9; })) << first.Value(kGain);
}

TEST_F(EditorX11Test, PopupMenuChoosesByClickAndKeysAndIsDismissedByEscapeOrAClickOutside) {
    struct Case {
        const char* name;
        std::function<void(X11TestHost&, xcb_window_t)> act;
        double expected;
    };
    const Case cases[] = {
        {"click on the third item",
         [](X11TestHost& own, xcb_window_t menu) { own.Click(menu, 40, 4 + 2 * 22 + 11); }, 2.0},
        {"down, down, return",
         [](X11TestHost& own, xcb_window_t) {
             for (uint32_t key : {0xFF54u, 0xFF54u, 0xFF0Du}) {
                 own.Key(key, true);
                 own.Key(key, false);
             }
         },
         1.0},
        {"escape", [](X11TestHost& own, xcb_window_t) { own.Key(0xFF1B, true), own.Key(0xFF1B, false); },
         0.0},
        {"click outside", [this](X11TestHost& own, xcb_window_t) { own.Click(first.parent, 800, 500); }, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first.plug->ParameterAt(kMode)->Set(0.0);
        first.editor->SetControlsFromPlug(kMode, 0.0, true);
        std::atomic<bool> acted{false};
        display.Click(first.Window(), 190, 55, 3);
        const bool done = WithRobot(
            [&](X11TestHost& own) {
                const xcb_window_t menu = WaitForPopup(own);
                ASSERT_NE(menu, XCB_NONE);
                const X11TestHost::Geometry geometry = own.GeometryOf(menu);
                // Under the selector's left edge, three items tall.
                EXPECT_EQ(geometry.height, 2 * 4 + 3 * 22);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (&c == &cases[0])
                    WritePicture(own, menu, "popup-menu.png");
                c.act(own, menu);
                acted = true;
                EXPECT_TRUE(own.EscapeIfStillShown(menu)) << "the menu stayed";
            },
            [&] { return acted && display.PopupWindows().empty() && first.Value(kMode) == c.expected; });
        EXPECT_TRUE(done) << first.Value(kMode);
        // The host-made window under the menu still shows the editor's pixels.
        EXPECT_TRUE(Until([&] { return display.Pixel(first.Window(), 190, 55) == kModeColour; }));
    }
}

TEST_F(EditorX11Test, ValuePromptTakesTypedTextOnEnterAndNothingOnEscape) {
    struct Case {
        const char* typed;
        uint32_t endKey;
        double expected;
    };
    for (const Case& c : {Case{"-12.5", 0xFF0D, -12.5}, Case{"-40", 0xFF1B, -23.0}}) {
        SCOPED_TRACE(c.typed);
        first.plug->ParameterAt(kLevel)->Set(-23.0);
        const xcb_window_t window = first.Window();
        display.Click(window, 190, 115, 3);
        ASSERT_TRUE(Until([&] { return display.Children(window).size() == 1; })) << "no text-entry box";
        const xcb_window_t box = display.Children(window)[0];
        const X11TestHost::Geometry geometry = display.GeometryOf(box);
        // A 40 x 16 box centred on the level's rectangle (one pixel more each way).
        EXPECT_EQ(geometry.x, 170);
        EXPECT_EQ(geometry.y, 107);
        EXPECT_EQ(geometry.width, 41);
        EXPECT_EQ(geometry.height, 17);
        display.Type(c.typed);
        if (c.endKey == 0xFF0D) {
            EXPECT_TRUE(Until([&] { return display.Pixel(box, 2, 8) != display.Pixel(window, 190, 102); }));
            loop.RunFor(50);
            WritePicture(display, first.parent, "text-entry.png");
        }
        display.Key(c.endKey, true);
        display.Key(c.endKey, false);
        EXPECT_TRUE(Until([&] { return display.Children(window).empty(); })) << "the box stayed";
        EXPECT_DOUBLE_EQ(first.Value(kLevel), c.expected);
    }
}

// In a host's window that another process owns, below its toolbar and sized only after the editor opened, the
// text-entry box takes the keyboard and the tooltip shows beside the pointer on the screen.
TEST_F(EditorX11Test, ValuePromptAndTooltipWorkInAWindowOfAnotherProcessBelowAToolbar) {
    first.Close(display);
    Open(first, ApiKind::Vst2, 40, 34);
    const xcb_window_t window = first.Window();
    display.Click(window, 190, 115, 3);
    ASSERT_TRUE(Until([&] { return display.Children(window).size() == 1; })) << "no text-entry box";
    display.Type("-12.5");
    display.Key(0xFF0D, true); // Return
    display.Key(0xFF0D, false);
    EXPECT_TRUE(Until([&] { return display.Children(window).empty(); })) << "the box stayed";
    EXPECT_DOUBLE_EQ(first.Value(kLevel), -12.5);

    display.MoveTo(window, 60, 100);
    display.MoveTo(window, 62, 102);
    ASSERT_TRUE(Until([&] { return display.PopupWindows().size() == 1; })) << "no tooltip";
    const X11TestHost::Geometry tip = display.GeometryOf(display.PopupWindows()[0]);
    auto* pointer = xcb_query_pointer_reply(display.Connection(),
                                            xcb_query_pointer(display.Connection(), display.Root()), nullptr);
    ASSERT_NE(pointer, nullptr);
    EXPECT_NEAR(tip.x, pointer->root_x + 12, 2);
    EXPECT_NEAR(tip.y, pointer->root_y + 20, 2);
    free(pointer);
    display.MoveTo(display.Root(), 1250, 1000);
    EXPECT_TRUE(Until([&] { return display.PopupWindows().empty(); }));
}

TEST_F(EditorX11Test, KeysOverTheEditorGoOnToTheHostsWindow) {
    // The host has the keyboard; the pointer rests on the editor.
    xcb_set_input_focus(display.Connection(), XCB_INPUT_FOCUS_POINTER_ROOT, first.parent, XCB_CURRENT_TIME);
    display.Click(first.Window(), 400, 300);
    display.Key('a', true);
    display.Key('a', false);
    xcb_key_press_event_t received{};
    ASSERT_TRUE(Until([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(display.Connection())) {
            if ((event->response_type & 0x7F) == XCB_KEY_PRESS)
                received = *reinterpret_cast<xcb_key_press_event_t*>(event);
            free(event);
        }
        return received.event != XCB_NONE;
    }));
    EXPECT_EQ(received.event, first.parent);
    // Still the only child, without a text-entry box that would have taken the key.
    EXPECT_EQ(display.Children(first.Window()).size(), 0u);
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

TEST_F(EditorX11Test, ClipboardTextComesFromItsOwnerAndNothingWithoutOne) {
    const std::string copied = "\xE2\x88\x92"
                               "23 LUFS \xF0\x9D\x84\x9E"; // a minus sign and a G clef (surrogates)
    std::atomic<bool> owning{false};
    std::thread owner([&] {
        X11TestHost own;
        xcb_connection_t* connection = own.Connection();
        const xcb_window_t window = own.CreateWindow(0, 0, 1, 1);
        const xcb_atom_t clipboard = Atom(connection, "CLIPBOARD");
        const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
        xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
        own.Sync();
        owning = true;
        // The editor asks whether there is text, then for the text.
        int served = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (served < 2 && std::chrono::steady_clock::now() < end) {
            xcb_generic_event_t* event = xcb_poll_for_event(connection);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = XCB_NONE;
                notify.time = request->time;
                if (request->target == utf8) {
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor,
                                        request->property, utf8, 8, static_cast<uint32_t>(copied.size()),
                                        copied.data());
                    notify.property = request->property;
                }
                xcb_send_event(connection, 0, request->requestor, 0, reinterpret_cast<const char*>(&notify));
                own.Sync();
                ++served;
            }
            free(event);
        }
        own.DestroyWindow(window);
    });
    while (!owning)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    GrowableString text;
    EXPECT_TRUE(first.editor->GetClipboardText(text));
    EXPECT_EQ(std::string(text.Get()), copied);
    owner.join();
    // The owner is gone: no text.
    EXPECT_FALSE(first.editor->GetClipboardText(text));
    EXPECT_STREQ(text.Get(), "");
}

// The pointer's current image as the server shows it: width, height and ARGB pixels.
struct CursorImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool operator==(const CursorImage&) const = default;
    bool Invisible() const {
        return std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return (p >> 24) == 0; });
    }
};

CursorImage ShownCursor(X11TestHost& display) {
    xcb_connection_t* connection = display.Connection();
    free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 4, 0), nullptr));
    CursorImage image;
    auto* reply =
        xcb_xfixes_get_cursor_image_reply(connection, xcb_xfixes_get_cursor_image(connection), nullptr);
    if (reply) {
        const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
        image = CursorImage{reply->width, reply->height,
                            std::vector<uint32_t>(pixels, pixels + reply->width * reply->height)};
        free(reply);
    }
    return image;
}

TEST_F(EditorX11Test, CursorTakesTheShapesTheEditorSetsAndHides) {
    display.MoveTo(first.Window(), 400, 300);
    loop.RunFor(20);
    const CursorImage arrow = ShownCursor(display);
    ASSERT_FALSE(arrow.pixels.empty());
    EXPECT_FALSE(arrow.Invisible());
    std::vector<CursorImage> shapes{arrow};
    for (auto shape : {platform::CursorShape::SizeWestEast, platform::CursorShape::SizeNorthSouth,
                       platform::CursorShape::SizeNorthWestSouthEast}) {
        platform::SetCursor(shape);
        ASSERT_TRUE(Until([&] { return ShownCursor(display) != shapes.back(); }));
        const CursorImage shown = ShownCursor(display);
        EXPECT_FALSE(shown.Invisible());
        EXPECT_EQ(std::count(shapes.begin(), shapes.end(), shown), 0) << "two shapes look alike";
        shapes.push_back(shown);
    }
    platform::ShowCursor(false);
    EXPECT_TRUE(Until([&] { return ShownCursor(display).Invisible(); }));
    platform::ShowCursor(true);
    platform::SetCursor(platform::CursorShape::Arrow);
    EXPECT_TRUE(Until([&] { return ShownCursor(display) == arrow; }));
}

TEST_F(EditorX11Test, HoverShowsTheToolTipAndLeavingHidesIt) {
    display.MoveTo(first.Window(), 60, 100);
    display.MoveTo(first.Window(), 62, 102);
    ASSERT_TRUE(Until([&] { return display.PopupWindows().size() == 1; })) << "no tooltip";
    WritePicture(display, display.PopupWindows()[0], "tooltip.png");
    const X11TestHost::Geometry tip = display.GeometryOf(display.PopupWindows()[0]);
    const X11TestHost::Geometry parent = display.GeometryOf(first.parent);
    // Just below and right of the pointer.
    EXPECT_NEAR(tip.x, parent.x + 62 + 12, 2);
    EXPECT_NEAR(tip.y, parent.y + 102 + 20, 2);
    display.MoveTo(display.Root(), 1250, 1000);
    EXPECT_TRUE(Until([&] { return display.PopupWindows().empty(); }));
}

TEST_F(EditorX11Test, ACoveredToolTipIsDrawnAgain) {
    constexpr uint32_t kTooltipBackground = 0xFFFFE1;
    display.MoveTo(first.Window(), 60, 100);
    display.MoveTo(first.Window(), 62, 102);
    ASSERT_TRUE(Until([&] { return display.PopupWindows().size() == 1; })) << "no tooltip";
    const xcb_window_t tip = display.PopupWindows()[0];
    ASSERT_TRUE(Until([&] { return display.Pixel(tip, 3, 3) == kTooltipBackground; }));
    // Another client's window over the tooltip goes away: the server discards those pixels.
    const X11TestHost::Geometry placed = display.GeometryOf(tip);
    const xcb_window_t cover = display.CreateWindow(placed.x - 5, placed.y - 5, 100, 40);
    display.DestroyWindow(cover);
    EXPECT_TRUE(Until([&] { return display.Pixel(tip, 3, 3) == kTooltipBackground; }))
        << std::hex << display.Pixel(tip, 3, 3);
}

// The editor resizes its own window only; the host's window is the binding's to ask for (the VST2 binding
// resizes it itself only when the host refuses).
TEST_F(EditorX11Test, ResizeSizesTheEditorsWindowButNotTheHosts) {
    for (const ApiKind api : {ApiKind::Vst2, ApiKind::Vst3}) {
        SCOPED_TRACE(api == ApiKind::Vst2 ? "VST2" : "VST3");
        first.Close(display);
        Open(first, api);
        first.editor->Resize(1000, 620);
        EXPECT_EQ(display.GeometryOf(first.Window()).width, 1000);
        EXPECT_EQ(display.GeometryOf(first.Window()).height, 620);
        const X11TestHost::Geometry parent = display.GeometryOf(first.parent);
        EXPECT_EQ(parent.width, 935);
        EXPECT_EQ(parent.height, 575);
        // The grown area shows the editor (the background control keeps its rectangle; the back buffer is
        // new).
        EXPECT_TRUE(Until([&] { return display.Pixel(first.Window(), 190, 55) == kModeColour; }));
        EXPECT_EQ(first.plug->log.back(), "resize 1000x620");
    }
}

TEST_F(EditorX11Test, MessageBoxAnswersTheButtonClickedOrCancelsOnEscape) {
    struct Case {
        const char* name;
        int type;
        std::function<void(X11TestHost&, xcb_window_t)> act;
        int expected;
    };
    // Buttons sit at the bottom right, 84 wide and 10 apart, 20 from the edges.
    const auto clickButton = [](int index, int count) {
        return [index, count](X11TestHost& own, xcb_window_t box) {
            const X11TestHost::Geometry g = own.GeometryOf(box);
            const int left = g.width - 20 - (count * 94 - 10) + index * 94;
            own.Click(box, left + 42, g.height - 34);
        };
    };
    const Case cases[] = {
        {"yes", platform::MessageBoxYesNo, clickButton(0, 2), platform::AnswerYes},
        {"no", platform::MessageBoxYesNo, clickButton(1, 2), platform::AnswerNo},
        {"escape", platform::MessageBoxOkCancel,
         [](X11TestHost& own, xcb_window_t) { own.Key(0xFF1B, true), own.Key(0xFF1B, false); },
         platform::AnswerCancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xcb_window_t shown = XCB_NONE;
        std::thread robot([&] {
            X11TestHost own;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
            while (shown == XCB_NONE && std::chrono::steady_clock::now() < end) {
                for (xcb_window_t window : own.Children(own.Root()))
                    if (window != first.parent && own.GeometryOf(window).mapped &&
                        own.GeometryOf(window).width < 935)
                        shown = window;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (shown == XCB_NONE)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (&c == &cases[0])
                WritePicture(own, shown, "message-box.png");
            c.act(own, shown);
            EXPECT_TRUE(own.EscapeIfStillShown(shown)) << "the box stayed";
        });
        const int answer = first.editor->ShowMessageBox("Reset the measurement?", "Corvane", c.type);
        robot.join();
        EXPECT_NE(shown, XCB_NONE);
        EXPECT_EQ(answer, c.expected);
    }
}

// Open files of the process: a display connection left open shows here (the heap check does not see it).
size_t OpenFiles() {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

TEST_F(EditorX11Test, TwentyOpenCloseCyclesOfTwoEditorsLeaveNothingBehind) {
    first.Close(display);
    const size_t openFiles = OpenFiles();
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        Open(first, ApiKind::Vst3, 20);
        Open(second, ApiKind::Vst2, 300);
        EXPECT_EQ(display.Children(first.parent).size(), 1u);
        EXPECT_EQ(display.Children(second.parent).size(), 1u);
        EXPECT_EQ(loop.TaskCount(), 2u);
        // A click in the second editor reaches the second editor only.
        display.Click(second.Window(), 60, 100);
        display.Click(second.Window(), 60, 100, 4);
        EXPECT_TRUE(Until([&] { return second.Value(kGain) > 0.0; }));
        EXPECT_EQ(first.Value(kGain), 0.0);
        const xcb_window_t firstParent = first.parent;
        first.editor->CloseWindow();
        first.editor = nullptr;
        EXPECT_TRUE(Until([&] { return display.Children(firstParent).empty(); }));
        first.Close(display);
        second.Close(display);
        EXPECT_EQ(loop.TaskCount(), 0u);
        EXPECT_EQ(OpenFiles(), openFiles);
    }
    EXPECT_EQ(platform::x11::ErrorCount(), 0u);
    Open(first, ApiKind::Vst2);
}

} // namespace
