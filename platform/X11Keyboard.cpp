// Keys of the X11 backend: key events as the platform's key and character input, through the X key symbols'
// virtual keys and typed characters.

#include "platform/X11Keyboard.h"

#include "platform/Input.h"
#include "platform/X11Backend.h"

namespace platform::x11 {

namespace {

// Key symbols of the X protocol's keysym table.
enum : uint32_t {
    // These are keysym values; Keypad0/Keypad9 and F1/F12 serve only as the bounds of consecutive
    // ranges.
    SymBackspace = 0xFF08,
    SymTab = 0xFF09,
    SymReturn = 0xFF0D,
    SymEscape = 0xFF1B,
    SymLeft = 0xFF51,
    SymUp = 0xFF52,
    SymRight = 0xFF53,
    SymDown = 0xFF54,
    SymKeypadEnter = 0xFF8D,
    SymKeypadLeft = 0xFF96,
    SymKeypadUp = 0xFF97,
    SymKeypadRight = 0xFF98,
    SymKeypadDown = 0xFF99,
    SymKeypadMultiply = 0xFFAA,
    SymKeypadAdd = 0xFFAB,
    SymKeypadSubtract = 0xFFAD,
    SymKeypadDecimal = 0xFFAE,
    SymKeypadDivide = 0xFFAF,
    SymKeypad0 = 0xFFB0,
    SymKeypad9 = 0xFFB9,
    SymF1 = 0xFFBE,
    SymF12 = 0xFFC9,
    SymShiftLeft = 0xFFE1,
    SymShiftRight = 0xFFE2,
    SymControlLeft = 0xFFE3,
    SymControlRight = 0xFFE4,
    SymAltLeft = 0xFFE9,
    SymAltRight = 0xFFEA,
    SymUnicodeBase = 0x01000000,
};

} // namespace

// Named keys are matched first, and ranges are tried after that. The keypad arrows and keypad
// Enter give the same virtual keys as the main ones. Lower- and upper-case letters give the same
// key, so 'q' and 'Q' both give KeyA + 16.
unsigned VirtualKeyOf(uint32_t keysym) {
    switch (keysym) {
    case SymBackspace:
        return KeyBackspace;
    case SymTab:
        return KeyTab;
    case SymReturn:
    case SymKeypadEnter:
        return KeyReturn;
    case SymEscape:
        return KeyEscape;
    case SymLeft:
    case SymKeypadLeft:
        return KeyLeft;
    case SymUp:
    case SymKeypadUp:
        return KeyUp;
    case SymRight:
    case SymKeypadRight:
        return KeyRight;
    case SymDown:
    case SymKeypadDown:
        return KeyDown;
    case SymShiftLeft:
    case SymShiftRight:
        return KeyShift;
    case SymControlLeft:
    case SymControlRight:
        return KeyControl;
    case SymAltLeft:
    case SymAltRight:
        return KeyAlt;
    case ' ':
        return KeySpace;
    default:
        break;
    }
    if (keysym >= '0' && keysym <= '9')
        return Key0 + (keysym - '0');
    if (keysym >= 'a' && keysym <= 'z')
        return KeyA + (keysym - 'a');
    if (keysym >= 'A' && keysym <= 'Z')
        return KeyA + (keysym - 'A');
    // Example: 0xFFB3 gives KeyNumpad0 + 3.
    if (keysym >= SymKeypad0 && keysym <= SymKeypad9)
        return KeyNumpad0 + (keysym - SymKeypad0);
    // Example: 0xFFC0 is two past F1, so it gives KeyF1 + 2.
    if (keysym >= SymF1 && keysym <= SymF12)
        return KeyF1 + (keysym - SymF1);
    // HandleKey sends no key input for a 0 result.
    return 0;
}

// Backspace and Return come back as the values of their virtual keys, which serve as their control
// characters. Tab is absent here, so it produces a key event but no character.
unsigned CharacterOf(uint32_t keysym) {
    switch (keysym) {
    case SymBackspace:
        return KeyBackspace;
    case SymReturn:
    case SymKeypadEnter:
        return KeyReturn;
    case SymKeypadMultiply:
        return '*';
    case SymKeypadAdd:
        return '+';
    case SymKeypadSubtract:
        return '-';
    case SymKeypadDecimal:
        return '.';
    case SymKeypadDivide:
        return '/';
    default:
        break;
    }
    // With the keypad in digit mode, its digit keysyms type ASCII digits; for example, 0xFFB7
    // gives '7'.
    if (keysym >= SymKeypad0 && keysym <= SymKeypad9)
        return '0' + (keysym - SymKeypad0);
    // Latin-1 symbols are their own code points; others carry theirs above the Unicode base.
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
        return keysym;
    // Only code points from 0x20 upward are taken, which leaves out control codes. Example:
    // 0x010020AC gives 0x20AC.
    if (keysym >= SymUnicodeBase + 0x20 && keysym <= SymUnicodeBase + 0x10FFFF)
        return keysym - SymUnicodeBase;
    return 0;
}

// The keysym comes from the shifted column when Shift is held and falls back to the plain column
// when that column is empty.
void X11Backend::HandleKey(Session& session, const xcb_key_press_event_t* event, bool down) {
    // This range is checked against the unshifted keysym; inside it, the column is picked by
    // XCB_MOD_MASK_2 instead of Shift.
    constexpr xcb_keysym_t kKeypadFirst = 0xFF95;
    constexpr xcb_keysym_t kKeypadLast = 0xFF9F;
    const bool shift = event->state & XCB_MOD_MASK_SHIFT;
    xcb_keysym_t keysym = xcb_key_symbols_get_keysym(session.keySymbols, event->detail, shift ? 1 : 0);
    const xcb_keysym_t plain = xcb_key_symbols_get_keysym(session.keySymbols, event->detail, 0);
    if (!keysym)
        keysym = plain;
    // With Num Lock on, the keypad types digits.
    if (plain >= kKeypadFirst && plain <= kKeypadLast)
        keysym = xcb_key_symbols_get_keysym(session.keySymbols, event->detail,
                                            (event->state & XCB_MOD_MASK_2) ? 1 : 0);
    // Modifier state is written before any input is sent, so the key and character handlers see it
    // for this event.
    core::State& core = core::TheState();
    core.keys[KeyShift] = shift;
    core.keys[KeyControl] = event->state & XCB_MOD_MASK_CONTROL;
    core.keys[KeyAlt] = event->state & XCB_MOD_MASK_1;
    // Key input goes out on both press and release.
    if (const unsigned key = VirtualKeyOf(keysym))
        input::Key(static_cast<VirtualKey>(key), down);
    // Characters are sent only on press and only when Control and Alt are both up, so shortcuts
    // type nothing.
    if (!down || (event->state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)))
        return;
    if (const unsigned character = CharacterOf(keysym))
        input::Character(character);
}

} // namespace platform::x11
