#pragma once

#include "framework/graphics/IMouseState.h"

#include <cstdint>

// What the editor keeps for the live layout editor: the switch, the editing flag and the input the editor's
// pass reads. Editor thread only.
struct LiveEditState {
    // The live layout editor runs only while this is on; the shipped plug-in never turns it on.
    bool enabled = false;
    // Toggled by the key E; while set, the mouse edits the layout instead of reaching the controls.
    bool editing = false;
    // The latest mouse state: set by presses, by releases (Ctrl cleared), Shift by mouse-overs, Shift and
    // Alt by captured moves.
    IMouseState mouse;
    int32_t lastKey = -1;
    // The control picked by the latest press (LiveEditHitTest), -1 after a release.
    int32_t hitIndex = -1;
    // Which rectangle the mouse edits: 0 both (only where they are equal), 1 drawing, 2 target.
    int32_t rectMode = 0;
    int32_t gridSize = 1;       // base pixels
    int32_t magnetDistance = 0; // pixels
    // Set by every captured mouse move, cleared by every pass.
    bool dragged = false;
};
