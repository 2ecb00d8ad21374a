/*
 * Drives an IGraphicsWin editor window through the headless platform: window creation and class
 * registration, the redraw timer, key, mouse and wheel routing, resizing, the text entry box and
 * tooltips. The fixture's RecordingControls and RecordingPlug log events such as "draw background"
 * or "begin 0", and Only filters the log by prefix so that each check looks at one kind of event.
 * Draws and deferred commits wait on AdvanceClock, so tests step the clock to see them. TextEntry
 * adds a parameter-bound control and helpers to show the box and type into it.
 */
#include "EditorWindowFixture.h"

#include "platform/EditBox.h"
#include "platform/Input.h"
#include "platform/Tooltip.h"

#include <cmath>

using namespace platform;

namespace {

using EditorWindow = EditorWindowFixture;

// rfind from position 0 can match only at the start, so this keeps the events that begin with
// prefix, in log order.
std::vector<std::string> Only(const EventLog& events, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& e : events)
        if (e.rfind(prefix, 0) == 0)
            found.push_back(e);
    return found;
}

TEST_F(EditorWindow, OpensAsTitledChildOfTheParentAndRedrawsEveryEightMilliseconds) {
    AddControl({0, 0, 935, 575}, -1, "background");
    WindowHandle window = Open();
    EXPECT_EQ(GetParent(window), host);
    EXPECT_EQ(GetTitle(window), "IEffect");
    EXPECT_STREQ(GetClassName(window), "IEffectWndClass");
    // Only the child and visible bits are checked.
    EXPECT_EQ(GetStyle(window) & (StyleChild | StyleVisible), unsigned{StyleChild | StyleVisible});
    EXPECT_EQ(GetClientRect(window), (Rect{0, 0, 935, 575}));
    EXPECT_STREQ(editor->GetDrawingAPIName(), "Windows GDI");
    // At 7 ms the redraw timer has not yet reached its first tick.
    headless::AdvanceClock(7);
    EXPECT_TRUE(Only(log, "draw").empty());
    headless::AdvanceClock(1); // 1000 / 120 truncated
    EXPECT_EQ(Only(log, "draw"), std::vector<std::string>{"draw background"});
    log.clear();
    headless::AdvanceClock(80);
    EXPECT_TRUE(Only(log, "draw").empty()); // clean controls are not redrawn
}

TEST_F(EditorWindow, WindowClassIsRegisteredByTheFirstWindowAndUnregisteredByTheLast) {
    RecordingPlug otherPlug(ApiKind::Vst2, 1);
    IGraphicsWin other(&otherPlug);
    Open();
    ASSERT_NE(other.OpenWindow(host), nullptr);
    // The second window to open finds the class already registered and does not register it again.
    EXPECT_EQ(headless::WindowClassRegistrations("IEffectWndClass"), 1);
    editor->CloseWindow();
    // The class stays while another editor's window uses it and goes away with the last close.
    EXPECT_TRUE(IsWindowClassRegistered("IEffectWndClass", nullptr));
    other.CloseWindow();
    EXPECT_FALSE(IsWindowClassRegistered("IEffectWndClass", nullptr));
    // Reopening registers it again.
    Open();
    // A count of 2 shows a fresh registration after the last close removed the class.
    EXPECT_EQ(headless::WindowClassRegistrations("IEffectWndClass"), 2);
}

TEST_F(EditorWindow, FailedCreationGivesNullAndLeavesNoClassBehind) {
    EXPECT_EQ(editor->OpenWindow(nullptr), nullptr); // a child window needs a parent
    // The failed open leaves no window and no registered class, and the following open and close
    // register and unregister just as a first window would.
    EXPECT_FALSE(editor->IsWindowOpen());
    EXPECT_FALSE(IsWindowClassRegistered("IEffectWndClass", nullptr));
    // The count of open windows is back at 0: the next window registers and its closing unregisters.
    Open();
    editor->CloseWindow();
    EXPECT_FALSE(IsWindowClassRegistered("IEffectWndClass", nullptr));
}

TEST_F(EditorWindow, CloseMessageClosesTheEditorWindow) {
    WindowHandle window = Open();
    // MsgClose closes the editor as CloseWindow would, destroying the window and unregistering the
    // class, so the later CloseWindow finds nothing open.
    SendMessage(window, MsgClose, 0, 0);
    EXPECT_FALSE(editor->IsWindowOpen());
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindowClassRegistered("IEffectWndClass", nullptr));
    editor->CloseWindow(); // nothing left to close
}

TEST_F(EditorWindow, ReopeningKeepsTheWindowsLastSize) {
    WindowHandle window = Open();
    SetWindowSize(window, 600, 400);
    // Opening while already open destroys the old window, and the new one takes the old one's last
    // client size, 600 by 400 rather than 935 by 575.
    WindowHandle reopened = editor->OpenWindow(host);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetClientRect(reopened), (Rect{0, 0, 600, 400}));
}

TEST_F(EditorWindow, KeysWithoutACodeOrNotTakenGoToTheHostsTopLevelWindow) {
    AddControl({0, 0, 935, 575}, -1, "background");
    AddControl({100, 100, 200, 200}, 0, "knob");
    RecordingControl* deaf = AddControl({300, 100, 400, 200}, 0, "deaf");
    deaf->keyHandled = false;
    WindowHandle window = Open();
    SetFocus(window);
    struct Case {
        const char* name;
        int x, y;
        VirtualKey key;
        const char* controlEvent; // "" when no control sees the key
        bool forwarded;
    };
    // Keys with no editor code (F1, keypad digits, Tab) go straight to the host's top-level
    // window, as does a key over the background or one the control declines. Letters, digits,
    // space and arrows over the knob reach the knob, shown with the code the editor passes, and
    // are not forwarded.
    const Case cases[] = {
        {"F1 over a control", 150, 150, KeyF1, "", true},
        {"keypad digit over a control", 150, 150, KeyNumpad0, "", true},
        {"Tab over a control", 150, 150, KeyTab, "", true},
        {"letter A over the background", 500, 400, KeyA, "", true},
        {"letter E over a control", 150, 150, static_cast<VirtualKey>(KeyA + 4), "key knob 19", false},
        {"digit 0 over a control", 150, 150, Key0, "key knob 5", false},
        {"space over a control", 150, 150, KeySpace, "key knob 0", false},
        {"down arrow over a control", 150, 150, KeyDown, "key knob 2", false},
        {"letter T over a control that declines", 350, 150, static_cast<VirtualKey>(KeyA + 19), "key deaf 34",
         true},
    };
    for (const Case& c : cases) {
        log.clear();
        HostLog().clear();
        // The pointer position picks which control receives the key.
        headless::MoveMouse(window, c.x, c.y);
        headless::PressKey(c.key);
        headless::ReleaseKey(c.key);
        EXPECT_EQ(Only(log, "key"), std::string(c.controlEvent).empty()
                                        ? std::vector<std::string>{}
                                        : std::vector<std::string>{c.controlEvent})
            << c.name;
        std::vector<std::string> expectedHost;
        // Forwarded keys are logged with the platform key number.
        if (c.forwarded)
            expectedHost.push_back("key-down " + std::to_string(c.key));
        expectedHost.push_back("key-up " + std::to_string(c.key)); // key releases always go on
        EXPECT_EQ(HostLog(), expectedHost) << c.name;
    }
}

// A control that keeps the mouse state of the latest press.
class PressedControl : public RecordingControl {
public:
    using RecordingControl::RecordingControl;
    // The state is copied before the base class logs the press, so pressed holds the buttons and
    // modifiers of the latest press.
    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override {
        pressed = *mouse;
        RecordingControl::OnMouseDown(x, y, mouse);
    }
    IMouseState pressed;
};

TEST_F(EditorWindow, PressCapturesFocusesAndCarriesButtonsAndModifiers) {
    // The control is attached directly so that it keeps its PressedControl type, which lets the
    // test read pressed.
    auto* control = new PressedControl(plug.get(), IRECT{100, 100, 200, 200}, 0, &log, "knob");
    editor->AttachControl(control);
    WindowHandle window = Open();
    struct Case {
        VirtualKey button;
        VirtualKey modifier; // 0: none
        bool L, R, S, C, A;
    };
    // A held modifier shows as S, C or A, and a right press sets R while leaving L clear.
    const Case cases[] = {
        {KeyLeftButton, VirtualKey{}, true, false, false, false, false},
        {KeyRightButton, KeyShift, false, true, true, false, false},
        {KeyLeftButton, KeyControl, true, false, false, true, false},
        {KeyLeftButton, KeyAlt, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        if (c.modifier)
            headless::PressKey(c.modifier);
        headless::MoveMouse(window, 150, 160);
        headless::PressButton(c.button);
        EXPECT_EQ(GetCapture(), window);
        EXPECT_EQ(GetFocus(), window);
        // GetMouseCapture gives 0 while the button is held, and the release clears the window
        // capture.
        EXPECT_EQ(editor->GetMouseCapture(), 0);
        const IMouseState& m = control->pressed;
        EXPECT_EQ((std::vector<bool>{m.L, m.R, m.S, m.C, m.A}), (std::vector<bool>{c.L, c.R, c.S, c.C, c.A}))
            << c.button << " " << c.modifier;
        headless::ReleaseButton(c.button);
        EXPECT_EQ(GetCapture(), nullptr);
        if (c.modifier)
            headless::ReleaseKey(c.modifier);
        // A second of clock between presses keeps them from pairing into a double click.
        headless::AdvanceClock(1000);
    }
    EXPECT_EQ(Only(log, "down").size(), 4u);
    EXPECT_EQ(Only(log, "up").size(), 4u);
}

TEST_F(EditorWindow, RightClickFollowsTheHostsPath) {
    struct Case {
        ApiKind api;
        std::vector<std::string> controlEvents;
        std::vector<std::string> plugEvents;
    };
    const Case cases[] = {
        // VST2: the click begins an edit and reaches the control.
        {ApiKind::Vst2, {"down knob", "up knob"}, {"begin 0", "end 0"}},
        // VST3: the host's context menu instead; the release still reaches the control, no edit is open.
        {ApiKind::Vst3, {"up knob"}, {"context 0 150 160"}},
    };
    for (const Case& c : cases) {
        // Restart rebuilds the editor and plug for the given API, so the controls are added again
        // each time.
        Restart(c.api);
        AddControl({0, 0, 935, 575}, -1, "background");
        AddControl({100, 100, 200, 200}, 0, "knob");
        WindowHandle window = Open();
        // The VST3 context event carries the 0 the knob was added with and the click position
        // (150, 160).
        headless::Click(window, 150, 160, KeyRightButton);
        std::vector<std::string> control;
        // Only the knob's events are compared; the background's events are left out.
        for (const std::string& e : log)
            if (e.find("knob") != std::string::npos)
                control.push_back(e);
        EXPECT_EQ(control, c.controlEvents) << static_cast<int>(c.api);
        EXPECT_EQ(PlugEvents(), c.plugEvents) << static_cast<int>(c.api);
        log.clear();
    }
}

TEST_F(EditorWindow, RightAndMiddleDoubleClicksCountAsPresses) {
    AddControl({100, 100, 200, 200}, 0, "knob");
    WindowHandle window = Open();
    for (const VirtualKey button : {KeyRightButton, KeyMiddleButton}) {
        log.clear();
        // A second of clock before each pair keeps the previous button's clicks from pairing with
        // these.
        headless::AdvanceClock(1000);
        headless::Click(window, 150, 150, button);
        headless::AdvanceClock(50);
        headless::Click(window, 150, 150, button);
        // Clicks 50 ms apart with the right or middle button give two plain presses and no double
        // click. Each press begins and ends an edit, so the two buttons give four begin/end pairs
        // in all.
        EXPECT_EQ(Only(log, "down").size(), 2u) << button;
        EXPECT_EQ(Only(log, "up").size(), 2u) << button;
        EXPECT_TRUE(Only(log, "dblclick").empty()) << button;
    }
    EXPECT_EQ(PlugEvents(), (std::vector<std::string>{"begin 0", "end 0", "begin 0", "end 0", "begin 0",
                                                      "end 0", "begin 0", "end 0"}));
}

TEST_F(EditorWindow, LeftDoubleClickReachesTheControlOrActsAsASecondPress) {
    AddControl({100, 100, 200, 200}, 0, "plain");
    RecordingControl* switcher = AddControl({300, 100, 400, 200}, 0, "switch");
    // The switch takes a double click as another press, unlike the plain control.
    switcher->SetDoubleClickAsMouseDown(true);
    WindowHandle window = Open();

    headless::Click(window, 150, 150);
    headless::AdvanceClock(50);
    headless::Click(window, 150, 150);
    // Two left clicks 50 ms apart on the plain control give one press followed by a double click.
    EXPECT_EQ(Only(log, "dblclick"), std::vector<std::string>{"dblclick plain"});
    EXPECT_EQ(Only(log, "down").size(), 1u);

    log.clear();
    headless::AdvanceClock(1000);
    headless::Click(window, 350, 150);
    headless::AdvanceClock(50);
    headless::MoveMouse(window, 350, 150);
    // The second press is made by hand so that capture can be checked before the release.
    headless::PressButton(KeyLeftButton);
    EXPECT_EQ(GetCapture(), window); // the double click captured the mouse
    headless::ReleaseButton(KeyLeftButton);
    EXPECT_EQ(Only(log, "down"), (std::vector<std::string>{"down switch", "down switch"}));
    EXPECT_EQ(Only(log, "up"), (std::vector<std::string>{"up switch", "up switch"}));
    // Every edit that was begun is ended; the double click begins none.
    EXPECT_EQ(PlugEvents(), (std::vector<std::string>{"begin 0", "end 0", "begin 0", "end 0"}));
}

TEST_F(EditorWindow, PopupMenuThatSwallowsTheReleaseLeavesNoEditOpen) {
    RecordingControl* selector = AddControl({100, 100, 200, 200}, 0, "selector");
    // The control opens a popup menu on this editor from its press. The headless menu is dismissed
    // and takes the release, yet the edit begun by the press is still ended and capture is
    // cleared.
    selector->popupEditor = editor.get();
    WindowHandle window = Open();
    headless::MoveMouse(window, 150, 150);
    headless::PressButton(KeyLeftButton); // the menu opens and is dismissed; the release is not sent
    EXPECT_EQ(PlugEvents(), (std::vector<std::string>{"begin 0", "end 0"}));
    EXPECT_EQ(editor->GetMouseCapture(), -1);
}

TEST_F(EditorWindow, WheelTurnsBecomeNotchesAndPartsOfANotchAddUp) {
    struct Case {
        std::vector<int> deltas;
        std::vector<std::string> wheelEvents;
    };
    // A notch is 120, and any remainder carries to the next turn in the same direction. For -100,
    // -100, -40 the sums are -100 (0 notches), -200 (-1, leaving -80) and -120 (-1); for 60, 60,
    // 360 they are 60, 120 and 360. A turn the other way drops the carried part.
    const Case cases[] = {
        {{-240}, {"wheel knob -2"}},
        {{100}, {"wheel knob 0"}},
        {{100, 20}, {"wheel knob 0", "wheel knob 1"}},
        {{-100, -100, -40}, {"wheel knob 0", "wheel knob -1", "wheel knob -1"}},
        {{60, 60, 360}, {"wheel knob 0", "wheel knob 1", "wheel knob 3"}},
        {{100, -100, 100}, {"wheel knob 0", "wheel knob 0", "wheel knob 0"}}, // a reversal starts afresh
    };
    for (const Case& c : cases) {
        // Each case restarts, so no remainder carries in from the case before.
        Restart(ApiKind::Vst2);
        AddControl({100, 100, 200, 200}, 0, "knob");
        WindowHandle window = Open();
        headless::MoveMouse(window, 150, 150);
        for (const int delta : c.deltas)
            headless::TurnWheel(delta);
        EXPECT_EQ(Only(log, "wheel"), c.wheelEvents) << c.deltas[0];
        log.clear();
    }
}

TEST_F(EditorWindow, WheelUsesThePointerPositionWithinTheWindow) {
    AddControl({0, 0, 50, 50}, -1, "corner");
    AddControl({100, 100, 200, 200}, 0, "knob");
    WindowHandle window = Open();
    headless::MoveMouse(window, 20, 20);
    // At (20, 20) the pointer is over corner rather than knob, so the wheel follows the pointer's
    // position in the client area.
    headless::TurnWheel(120);
    EXPECT_EQ(Only(log, "wheel"), std::vector<std::string>{"wheel corner 1"});
}

// The editor resizes its own window only; the host's windows are the binding's to ask for.
TEST_F(EditorWindow, ResizeLeavesTheParentChainAlone) {
    // For both APIs the editor sits two windows below host, and only its own window takes the new
    // size. The host windows keep theirs, the plug gets one resize event, and the back buffer is
    // rebuilt 1035 wide.
    for (const ApiKind api : {ApiKind::Vst2, ApiKind::Vst3}) {
        Restart(api);
        WindowHandle middle =
            CreateChildWindow("Host", "", StyleChild | StyleVisible, 0, 0, 1000, 700, host, nullptr, nullptr);
        WindowHandle parent = CreateChildWindow("Host", "", StyleChild | StyleVisible, 5, 5, 940, 580, middle,
                                                nullptr, nullptr);
        WindowHandle window = editor->OpenWindow(parent);
        ASSERT_NE(window, nullptr);
        const uint32_t generation = editor->BackBufferGeneration();
        editor->Resize(935 + 100, 575 + 50);
        EXPECT_EQ(GetClientRect(window), (Rect{0, 0, 1035, 625}));
        EXPECT_EQ(GetClientRect(parent), (Rect{0, 0, 940, 580}));
        EXPECT_EQ(GetClientRect(middle), (Rect{0, 0, 1000, 700}));
        EXPECT_EQ(GetClientRect(host), (Rect{0, 0, 1200, 800}));
        EXPECT_EQ(PlugEvents(), std::vector<std::string>{"resize 1035x625"});
        EXPECT_NE(editor->BackBufferGeneration(), generation);
        EXPECT_EQ(editor->GetBackBuffer()->GetWidth(), 1035);
        // The same size again does nothing.
        editor->Resize(1035, 625);
        EXPECT_TRUE(PlugEvents().empty());
    }
}

// A control that records the text given to it.
class TextControl : public RecordingControl {
public:
    using RecordingControl::RecordingControl;
    // Logs the text the entry box hands over, so the test can see the exact string.
    void TakeTextFromUser(const char* text) override { log->push_back(std::string("text ") + text); }
};

// Parameter 1 becomes a value from -10 to 10 shown negated. A control for it is set to 0.5, and
// the window is open and drawn once.
struct TextEntry : EditorWindowFixture {
    IParameter* offset = nullptr;
    RecordingControl* control = nullptr;
    WindowHandle window = nullptr;

    void SetUp() override {
        EditorWindowFixture::SetUp();
        offset = plug->ParameterAt(1);
        offset->DefineDouble("Offset", 0.0, -10.0, 10.0, 0.1);
        offset->SetNegateDisplay(true);
        control = AddControl({100, 100, 161, 120}, 1, "offset");
        control->SetValue(0.5);
        window = Open();
        headless::AdvanceClock(8); // first full draw
    }
    // Shows the box with the initial text "0.0" over part of the control. It returns the focused
    // window after checking that it is an edit box.
    WindowHandle ShowEntry(IParameter* param) {
        IRECT rect{110, 102, 150, 118};
        editor->ShowTextEntry(control, control->GetTextStyle(), &rect, "0.0", param);
        WindowHandle box = GetFocus();
        EXPECT_STREQ(GetClassName(box), kEditClassName);
        return box;
    }
    // Characters go through the box one at a time, so its character filter applies to each one.
    void Type(const char* text) {
        for (const char* c = text; *c; ++c)
            headless::TypeCharacter(static_cast<unsigned char>(*c));
    }
};

TEST_F(TextEntry, EnterCommitsTheTypedNumberNegatedForANegatedDisplay) {
    WindowHandle box = ShowEntry(offset);
    // The box's screen rectangle is the given one moved by (20, 10) and made one pixel larger on
    // the right and bottom.
    EXPECT_EQ(GetWindowRect(box), (Rect{20 + 110, 10 + 102, 20 + 151, 10 + 119}));
    Type("3x.5"); // letters do not pass
    EXPECT_EQ(GetEditText(box), "3.5");
    headless::PressKey(KeyReturn);
    EXPECT_TRUE(IsWindow(box)); // committed at the next tick
    headless::AdvanceClock(8);
    EXPECT_FALSE(IsWindow(box));
    // 3.5 typed on a negated display sets -3.5, and the control takes its normalized form.
    EXPECT_NEAR(control->GetValue(), offset->NormalizeValue(-3.5), 1e-12);
    EXPECT_NEAR(offset->Value(), -3.5, 1e-9);
}

TEST_F(TextEntry, EachWayOfEndingCommitsOrCancels) {
    struct Case {
        const char* name;
        void (*end)(TextEntry&);
        bool commits;
    };
    // Escape, a wheel turn and CancelTextEntry discard the typed 2, while a click in the editor or
    // a focus loss commits it. Once the box has lost the focus and got it back, a click in the
    // editor cancels instead.
    const Case cases[] = {
        {"Escape", [](TextEntry&) { headless::PressKey(KeyEscape); }, false},
        {"wheel", [](TextEntry& t) { headless::MoveMouse(t.window, 300, 300), headless::TurnWheel(120); },
         false},
        {"CancelTextEntry", [](TextEntry& t) { t.editor->CancelTextEntry(); }, false},
        {"click in the editor", [](TextEntry& t) { headless::Click(t.window, 300, 300); }, true},
        {"focus lost", [](TextEntry& t) { SetFocus(t.window); }, true},
        {"click while the box has regained the focus",
         [](TextEntry& t) {
             WindowHandle box = GetFocus();
             SetFocus(t.window);
             SetFocus(box); // focused: a press in the editor cancels
             headless::Click(t.window, 300, 300);
         },
         false},
    };
    for (const Case& c : cases) {
        // Resetting to 0.5 lets a cancel be told apart from a commit of -2.
        control->SetValue(0.5);
        WindowHandle box = ShowEntry(offset);
        Type("2");
        c.end(*this);
        // The ending takes effect at the next tick, so the box is checked after 8 ms.
        headless::AdvanceClock(8);
        EXPECT_FALSE(IsWindow(box)) << c.name;
        EXPECT_NEAR(control->GetValue(), c.commits ? offset->NormalizeValue(-2.0) : 0.5, 1e-12) << c.name;
        headless::AdvanceClock(1000); // no click of the next case pairs with this one into a double click
    }
}

TEST_F(TextEntry, TypedTextIsADisplayTextOrANumberElseTheEntryIsCancelled) {
    IParameter enumeration;
    enumeration.DefineEnum("Mode", 0, 3);
    enumeration.AddDisplayText(0, "Mono");
    enumeration.AddDisplayText(1, "Stereo");
    enumeration.AddDisplayText(2, "+2");
    struct Case {
        IParameter* param;
        const char* typed;
        const char* kept; // what passes the box's character filter
        double plain;     // NAN: cancelled, the control keeps its value
    };
    // A value that no commit in the table gives (a plain 0 of either parameter included).
    constexpr double kUntouched = 0.25;
    // The enum filter keeps "+2" of "Wide+2", which matches display text 2 exactly, while "-"
    // alone is not a number and cancels. For offset, "1-2" reads the leading 1, which the negated
    // display turns into -1.
    const Case cases[] = {
        // Only signs and digits pass for an enum; a display text is matched exactly.
        {&enumeration, "Wide+2", "+2", 2.0},
        // No display text: read as a number.
        {&enumeration, "0", "0", 0.0},
        {&enumeration, "-", "-", NAN},
        {offset, "-2.5", "-2.5", 2.5}, // the negated display
        {offset, "1-2", "1-2", -1.0},  // the number at the start
        {offset, "+", "+", NAN},
        {offset, "", "", NAN},
    };
    for (const Case& c : cases) {
        control->SetValue(kUntouched);
        WindowHandle box = ShowEntry(c.param);
        Type(c.typed);
        // With nothing typed, the box would still hold "0.0", so it is cleared to commit an empty
        // text.
        if (!*c.typed)
            headless::TypeCharacter(KeyBackspace); // clears the selected initial text
        EXPECT_EQ(GetEditText(box), c.kept) << c.typed;
        headless::PressKey(KeyReturn);
        headless::AdvanceClock(8);
        EXPECT_FALSE(IsWindow(box)) << c.typed;
        // A NAN case expects kUntouched; otherwise the plain value is normalized by that case's
        // own parameter.
        const double expected = std::isnan(c.plain) ? kUntouched : c.param->NormalizeValue(c.plain);
        EXPECT_NEAR(control->GetValue(), expected, 1e-12) << c.typed;
    }
}

TEST_F(TextEntry, PlainEntriesGiveTheirTextCutToWholeCharacters) {
    // With no parameter, the typed text itself goes to TakeTextFromUser.
    auto* text = new TextControl(plug.get(), IRECT{300, 100, 400, 120}, -1, &log, "text");
    editor->AttachControl(text);
    IRECT rect{300, 100, 400, 120};
    editor->ShowTextEntry(text, text->GetTextStyle(), &rect, "", nullptr);
    // "Any text!" has nine characters, and only the first seven are kept.
    Type("Any text!");
    headless::PressKey(KeyReturn);
    headless::AdvanceClock(8);
    // Cut to the control's text-entry length (7).
    EXPECT_EQ(Only(log, "text"), std::vector<std::string>{"text Any tex"});

    // At most 32 characters are read; a character of several bytes is kept whole.
    log.clear();
    text->SetTextEntryLength(40);
    editor->ShowTextEntry(text, text->GetTextStyle(), &rect, "", nullptr);
    for (int i = 0; i < 31; ++i)
        headless::TypeCharacter('a');
    // 31 letters and three two-byte characters make 34 characters. With 32 read, one two-byte
    // character is kept whole and the other two are dropped.
    for (int i = 0; i < 3; ++i)
        headless::TypeCharacter(0xE9); // é, two bytes
    headless::PressKey(KeyReturn);
    headless::AdvanceClock(8);
    EXPECT_EQ(Only(log, "text"), std::vector<std::string>{"text " + std::string(31, 'a') + "\xC3\xA9"});
}

TEST_F(TextEntry, DirtyControlsRepaintAroundTheBox) {
    RecordingControl* other = AddControl({300, 100, 400, 120}, -1, "other");
    headless::AdvanceClock(8);
    // After both controls are marked dirty, the tick draws only other, and control, which lies
    // under the box, is left dirty.
    ShowEntry(offset);
    control->SetDirty(false);
    other->SetDirty(false);
    log.clear();
    headless::AdvanceClock(8);
    // The box's control is taken out of the repaint so that the box is not painted over.
    EXPECT_EQ(Only(log, "draw"), std::vector<std::string>{"draw other"});
    EXPECT_TRUE(control->IsDirty());
}

TEST_F(TextEntry, ClosingTheWindowDropsTheBox) {
    ShowEntry(offset);
    // Closing with the box shown removes it, so after reopening a new box opens and takes the
    // focus.
    editor->CloseWindow();
    Open();
    WindowHandle box = ShowEntry(offset); // a new box can open
    EXPECT_NE(box, nullptr);
}

TEST_F(EditorWindow, HoverShowsTheTooltipOfTheControlUnderThePointer) {
    // Tooltips and mouse-over tracking are turned on before opening, and the tooltip window exists
    // once the editor window does.
    editor->ShowTooltips(true);
    editor->HandleMouseOver(true);
    RecordingControl* knob = AddControl({100, 100, 200, 200}, 0, "knob");
    knob->SetTooltip("Gain of the input");
    WindowHandle window = Open();
    WindowHandle tooltip = editor->GetTooltipWindow();
    ASSERT_NE(tooltip, nullptr);
    headless::MoveMouse(window, 150, 150);
    // Resting the pointer for the default hover time shows the knob's tooltip for the editor
    // window.
    headless::AdvanceClock(kDefaultHoverMs);
    EXPECT_TRUE(IsTooltipShown(tooltip));
    EXPECT_EQ(GetToolText(tooltip, window), "Gain of the input");
    headless::MoveMouse(host, 1100, 700); // leaves the editor window
    // Leaving hides the tooltip and sends a leave to the control that was under the pointer.
    EXPECT_FALSE(IsTooltipShown(tooltip));
    EXPECT_EQ(Only(log, "leave"), std::vector<std::string>{"leave knob"});
    // Closing the editor window also destroys the tooltip window.
    editor->CloseWindow();
    EXPECT_FALSE(IsWindow(tooltip));
}

} // namespace
