#pragma once

#include "framework/graphics/IDoubleRECT.h"

#include <cstdint>
#include <vector>

class IControl;

// The stored layout of one view mode. Every list runs in the order of the editor's controls at attach time.
struct ViewModeLayout {
    std::vector<IControl*> controls;   // not owned
    std::vector<IControl*> layerOrder; // not owned: the order in which the view mode layers the controls
    std::vector<IDoubleRECT> drawRects;
    std::vector<IDoubleRECT> targetRects;
    std::vector<int32_t> hidden; // 1 hidden, 0 shown

    // Position of the control in controls, or -1.
    int32_t Find(const IControl* control) const {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            if (controls[i] == control) {
                return static_cast<int32_t>(i);
            }
        }
        return -1;
    }
};
