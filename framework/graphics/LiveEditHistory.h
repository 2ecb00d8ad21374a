#pragma once

#include "framework/graphics/IRECT.h"

#include <cstdint>
#include <vector>

class IControl;

// One state of the layout of the live layout editor.
struct LiveEditSnapshot {
    std::vector<IRECT> drawRects;   // by attach index
    std::vector<IRECT> targetRects; // by attach index
    std::vector<bool> hidden;       // by attach index
    std::vector<IControl*> order;   // the control at each list position (not owned)
    std::vector<int32_t> deleted;   // attach indices marked for deletion

    bool operator==(const LiveEditSnapshot&) const = default;
};

// The undo history of one view mode: the layouts before each change.
struct LiveEditUndoStack {
    std::vector<LiveEditSnapshot> snapshots;
    // Index of the snapshot the next undo restores; -1 when there is none.
    int32_t position = -1;
    // The last step in this view mode was an undo, a redo: keeps the position right when they alternate.
    bool lastWasUndo = false;
    bool lastWasRedo = false;
};
