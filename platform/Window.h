#pragma once
// Windows, window classes, messages, timers, painting, mouse capture, focus and key state.
//
// A window belongs to a class that names its window procedure. Everything reaches the procedure as a message
// with two arguments; Send calls it at once, Post queues it for PumpMessages. Mouse messages carry the client
// position packed into the second argument (signed 16-bit x and y) and the key-state bits in the first. The
// wheel message carries the signed delta in the high 16 bits of the first argument and the screen position in
// the second.

#include "platform/Types.h"

#include <cstdint>
#include <string>

namespace platform {

using WindowProcedure = intptr_t (*)(WindowHandle window, unsigned message, uintptr_t first, intptr_t second);

enum Message : unsigned {
    MsgCreate = 1, // second: const CreateInfo*; sent before CreateChildWindow returns
    MsgDestroy,    // sent while the window still exists
    MsgSize,       // second: PackPoint(width, height) of the client area
    MsgSetFocus,
    MsgKillFocus,
    MsgPaint, // the update region is not empty
    MsgClose,
    MsgKeyDown,    // first: VirtualKey
    MsgKeyUp,      // first: VirtualKey
    MsgChar,       // first: character code
    MsgTimer,      // first: timer id
    MsgEditColour, // sent to an edit box's parent; first: EditColours*, second: the edit box
    MsgCommand,    // first: id in the low 16 bits, notification code in the high 16 bits
    MsgDialogCode, // first: VirtualKey of a pending key-down, or 0; answer: DialogCode bits
    MsgMouseMove,
    MsgLeftButtonDown,
    MsgLeftButtonUp,
    MsgLeftDoubleClick,
    MsgRightButtonDown,
    MsgRightButtonUp,
    MsgRightDoubleClick,
    MsgMiddleButtonDown,
    MsgMiddleButtonUp,
    MsgMiddleDoubleClick,
    MsgMouseWheel,
    MsgMouseHover, // once after TrackMouse asked for it and the pointer rested
    MsgMouseLeave, // once after TrackMouse asked for it and the pointer left
};

// Key-state bits of mouse messages.
enum KeyStateBits : unsigned {
    KeyStateLeftButton = 0x01,
    KeyStateRightButton = 0x02,
    KeyStateShift = 0x04,
    KeyStateControl = 0x08,
    KeyStateMiddleButton = 0x10,
};

enum VirtualKey : unsigned {
    KeyLeftButton = 0x01,
    KeyRightButton = 0x02,
    KeyMiddleButton = 0x04,
    KeyBackspace = 0x08,
    KeyTab = 0x09,
    KeyReturn = 0x0D,
    KeyShift = 0x10,
    KeyControl = 0x11,
    KeyAlt = 0x12,
    KeyEscape = 0x1B,
    KeySpace = 0x20,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    Key0 = 0x30, // '0' to '9' follow in order
    KeyA = 0x41, // 'A' to 'Z' follow in order
    KeyNumpad0 = 0x60,
    KeyF1 = 0x70,
};

enum DialogCode : intptr_t {
    DialogWantAllKeys = 0x04,
    DialogHasSetSelection = 0x08,
    DialogWantChars = 0x80,
};

enum ClassStyle : unsigned {
    ClassDoubleClicks = 0x08, // a quick second press arrives as a double-click message
    // The windows hold no pixels of their own (a stand-in for another program's window, which that program
    // draws): any size costs no memory, and painting them gets no pixels.
    ClassNoPixels = 0x100,
};

enum WindowStyle : unsigned {
    StyleChild = 0x40000000,
    StyleVisible = 0x10000000,
    StylePopup = 0x80000000,
    StyleMdiChild = 0x00000040, // child of a multiple-document frame
    // Edit boxes only.
    StyleEditCentre = 0x0001,
    StyleEditRight = 0x0002,
    StyleEditMultiline = 0x0004,
    StyleEditAutoHScroll = 0x0080,
};

enum class CursorShape { Arrow, SizeWestEast, SizeNorthSouth, SizeNorthWestSouthEast };

struct WindowClass {
    std::string name;
    unsigned style = 0; // ClassStyle bits
    WindowProcedure procedure = nullptr;
    ModuleHandle module = nullptr;
    CursorShape cursor = CursorShape::Arrow;
};

struct CreateInfo {
    void* parameter; // the creation parameter given to CreateChildWindow
};

// Colours asked for by an edit box before it draws (0x00BBGGRR values).
struct EditColours {
    uint32_t background = 0xFFFFFF;
    uint32_t text = 0;
    bool opaque = false;
};

// Answer of MsgEditColour meaning "use the colours just set".
constexpr intptr_t kDeviceContextBrush = 1;

// Built-in class of single-line text-entry boxes (see EditBox.h).
constexpr const char* kEditClassName = "edit";

inline intptr_t PackPoint(int x, int y) {
    return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                                 static_cast<uint16_t>(x));
}
inline int PointX(intptr_t packed) {
    return static_cast<int16_t>(static_cast<uint32_t>(packed) & 0xFFFF);
}
inline int PointY(intptr_t packed) {
    return static_cast<int16_t>((static_cast<uint32_t>(packed) >> 16) & 0xFFFF);
}
inline uintptr_t PackCommand(int id, int code) {
    return (static_cast<uint32_t>(static_cast<uint16_t>(code)) << 16) | static_cast<uint16_t>(id);
}
inline int CommandId(uintptr_t first) {
    return static_cast<int>(first & 0xFFFF);
}
inline int CommandCode(uintptr_t first) {
    return static_cast<int>((first >> 16) & 0xFFFF);
}
inline int WheelDelta(uintptr_t first) {
    return static_cast<int16_t>((first >> 16) & 0xFFFF);
}
inline unsigned WheelKeyState(uintptr_t first) {
    return static_cast<unsigned>(first & 0xFFFF);
}

// Window classes: a name may be registered once per module until it is unregistered. Unregistering fails
// while windows of the class exist.
bool RegisterWindowClass(const WindowClass& windowClass);
bool UnregisterWindowClass(const char* name, ModuleHandle module);
bool IsWindowClassRegistered(const char* name, ModuleHandle module);

// Creates a window of a registered class (or the built-in edit class) at (x, y) of its parent's client area,
// or at (x, y) of the screen without a parent. Sends MsgCreate with the parameter; a procedure that answers
// -1 to it fails the creation. Null on failure.
WindowHandle CreateChildWindow(const char* className, const char* title, unsigned style, int x, int y,
                               int width, int height, WindowHandle parent, ModuleHandle module,
                               void* parameter);
// Destroys the window and its children (children first), sending each MsgDestroy; kills their timers and
// drops capture, focus and tracking that point at them.
void DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

void* GetUserData(WindowHandle window);
void SetUserData(WindowHandle window, void* data);
// Replaces the window's procedure and answers the previous one.
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure);
WindowProcedure GetWindowProcedure(WindowHandle window);
intptr_t DefaultWindowProcedure(WindowHandle window, unsigned message, uintptr_t first, intptr_t second);

intptr_t SendMessage(WindowHandle window, unsigned message, uintptr_t first, intptr_t second);
bool PostMessage(WindowHandle window, unsigned message, uintptr_t first, intptr_t second);

struct QueuedMessage {
    WindowHandle window = nullptr;
    unsigned message = 0;
    uintptr_t first = 0;
    intptr_t second = 0;
};
// Takes the oldest posted message for the window (and its children) with the given message number, if any.
bool TakeMessage(WindowHandle window, unsigned message, QueuedMessage& out);
// Lets the backend translate its events, then dispatches posted messages, fires due timers and hover notices
// and sends MsgPaint to every window whose update region is not empty.
void PumpMessages();

const char* GetClassName(WindowHandle window);
std::string GetTitle(WindowHandle window);
void SetTitle(WindowHandle window, const char* text);
unsigned GetStyle(WindowHandle window);
WindowHandle GetParent(WindowHandle window);
// The last ancestor (the window itself when it has no parent).
WindowHandle GetRootWindow(WindowHandle window);
ModuleHandle GetWindowModule(WindowHandle window);
// Every window without a parent, oldest first.
void ForEachTopLevelWindow(bool (*visit)(WindowHandle window, void* context), void* context);

// Outer rectangle in screen coordinates (windows have no frame, so the client area fills it).
Rect GetWindowRect(WindowHandle window);
// {0, 0, width, height}.
Rect GetClientRect(WindowHandle window);
Point ClientToScreen(WindowHandle window, Point point);
Point ScreenToClient(WindowHandle window, Point point);
// Resizes without moving, activating or changing the z-order; sends MsgSize.
bool SetWindowSize(WindowHandle window, int width, int height);

// Timers fire MsgTimer with their id every period (at least 1 ms) on the backend's clock.
bool SetTimer(WindowHandle window, uintptr_t id, unsigned periodMs);
bool KillTimer(WindowHandle window, uintptr_t id);

// The update region: invalidating adds to it (null: the whole client area), validating removes from it.
void InvalidateRect(WindowHandle window, const Rect* rect, bool erase);
void ValidateRect(WindowHandle window, const Rect* rect);
// The update region's bounding rectangle; false when the region is empty.
bool GetUpdateRect(WindowHandle window, Rect* rect);
// Sends MsgPaint at once when the update region is not empty.
void UpdateWindow(WindowHandle window);

struct PaintCycle {
    DeviceContext* context = nullptr; // draws into the window, clipped to the painted region
    Rect area;                        // the painted region's bounding rectangle
};
// Starts painting the update region and empties it; EndPaint shows what was drawn.
DeviceContext* BeginPaint(WindowHandle window, PaintCycle& cycle);
void EndPaint(WindowHandle window, PaintCycle& cycle);

// Mouse capture: while a window holds it, every mouse message goes to that window.
WindowHandle SetCapture(WindowHandle window);
void ReleaseCapture();
WindowHandle GetCapture();

enum TrackFlags : unsigned { TrackLeave = 0x02, TrackHover = 0x01 };
constexpr unsigned kDefaultHoverMs = 400;
// Asks for one MsgMouseLeave when the pointer leaves the window and/or one MsgMouseHover after it rested for
// the hover time.
bool TrackMouse(WindowHandle window, unsigned flags, unsigned hoverMs = kDefaultHoverMs);

WindowHandle SetFocus(WindowHandle window);
WindowHandle GetFocus();

// Current state of a key or mouse button.
bool IsKeyDown(VirtualKey key);

Point GetCursorPosition();
void SetCursorPosition(Point screen);
void ShowCursor(bool show);
void SetCursor(CursorShape shape);

} // namespace platform
