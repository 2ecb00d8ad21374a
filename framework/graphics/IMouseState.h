#pragma once

// Buttons and modifier keys of a mouse event.
struct IMouseState {
    bool L = false; // left button down
    bool R = false; // right button down
    bool S = false; // Shift held
    bool C = false; // Ctrl held
    bool A = false; // Alt held
};
