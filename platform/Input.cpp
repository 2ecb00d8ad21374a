/*
 * Turns native input into window messages. Pointer moves, buttons and the wheel go to the capture
 * window, or else to the window under the pointer; keys and characters go to the focus window.
 * MouseMove also ends or renews hover tracking, and MouseButton keeps the last press so it can
 * recognise double clicks.
 */
#include "platform/Input.h"

#include "platform/WindowData.h"

#include <cstdlib>

namespace platform::input {

using core::TheState;

namespace {

// Mouse messages go to the capture window, else to the window under the pointer.
Window* MouseTarget() {
    core::State& state = TheState();
    return state.capture ? state.capture : core::WindowAt(state.pointer);
}

// Packs the pointer in the window's client coordinates, for the message's second word.
intptr_t ClientPosition(Window* window) {
    const Point client = ScreenToClient(window, TheState().pointer);
    return PackPoint(client.x, client.y);
}

// Answers the down message and fills in the up and double-click ones; any button other than right
// and middle maps to the left button's messages.
unsigned Messages(VirtualKey button, unsigned& up, unsigned& doubleClick) {
    switch (button) {
    case KeyRightButton:
        up = MsgRightButtonUp;
        doubleClick = MsgRightDoubleClick;
        return MsgRightButtonDown;
    case KeyMiddleButton:
        up = MsgMiddleButtonUp;
        doubleClick = MsgMiddleDoubleClick;
        return MsgMiddleButtonDown;
    default:
        up = MsgLeftButtonUp;
        doubleClick = MsgLeftDoubleClick;
        return MsgLeftButtonDown;
    }
}

} // namespace

void MouseMove(Point screen) {
    core::State& state = TheState();
    state.pointer = screen;
    Window* target = MouseTarget();
    core::Tracking& tracking = state.tracking;
    // Leaving the tracked window clears tracking before MsgMouseLeave is sent, so the handler may
    // start tracking again; staying inside restarts the hover countdown.
    if (tracking.window && core::WindowAt(screen) != tracking.window) {
        Window* left = tracking.window;
        const bool notify = tracking.leave;
        tracking = core::Tracking{};
        if (notify)
            SendMessage(left, MsgMouseLeave, 0, 0);
    } else if (tracking.window && tracking.hover) {
        tracking.hoverDue = core::TheBackend().NowMs() + tracking.hoverMs;
    }
    // The target is looked up again, because the leave message may have destroyed it.
    if (target && core::Find(target))
        SendMessage(target, MsgMouseMove, core::MouseKeyState(), ClientPosition(target));
}

void MouseButton(VirtualKey button, bool down) {
    MouseButton(button, down, core::TheBackend().NowMs());
}

void MouseButton(VirtualKey button, bool down, uint64_t now) {
    core::State& state = TheState();
    unsigned upMessage = 0;
    unsigned doubleMessage = 0;
    const unsigned downMessage = Messages(button, upMessage, doubleMessage);
    // Recorded before the target check, so a press over no window still counts as held.
    state.keys[button] = down;
    Window* target = MouseTarget();
    if (!target)
        return;
    if (!down) {
        SendMessage(target, upMessage, core::MouseKeyState(), ClientPosition(target));
        return;
    }
    core::LastPress& last = state.lastPress;
    // A double click needs a class with ClassDoubleClicks, the same window and button, at most
    // kDoubleClickMs since the last press, and the pointer within kDoubleClickDistance on each
    // axis. The last press is then cleared, so a third press starts a new pair.
    const bool isDouble = (target->classStyle & ClassDoubleClicks) && last.valid && last.window == target &&
                          last.button == button && now - last.time <= kDoubleClickMs &&
                          std::abs(last.position.x - state.pointer.x) <= kDoubleClickDistance &&
                          std::abs(last.position.y - state.pointer.y) <= kDoubleClickDistance;
    if (isDouble)
        last = core::LastPress{};
    else
        last = core::LastPress{target, button, now, state.pointer, true};
    SendMessage(target, isDouble ? doubleMessage : downMessage, core::MouseKeyState(),
                ClientPosition(target));
}

void MouseWheel(int delta) {
    core::State& state = TheState();
    Window* target = MouseTarget();
    if (!target)
        return;
    // The delta goes in the upper 16 bits as its low 16-bit two's complement, with the key state
    // below; e.g. −120 becomes 0xFF88. The position stays in screen coordinates.
    const uintptr_t first =
        (static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16) | core::MouseKeyState();
    SendMessage(target, MsgMouseWheel, first, PackPoint(state.pointer.x, state.pointer.y));
}

void Key(VirtualKey key, bool down) {
    core::State& state = TheState();
    // Codes of 256 and above are still sent to the focus window but are not recorded.
    if (key < 256)
        state.keys[key] = down;
    if (state.focus)
        SendMessage(state.focus, down ? MsgKeyDown : MsgKeyUp, key, 0);
}

void Character(unsigned code) {
    core::State& state = TheState();
    if (state.focus)
        SendMessage(state.focus, MsgChar, code, 0);
}

} // namespace platform::input
