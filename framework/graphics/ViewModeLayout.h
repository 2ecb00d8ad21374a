#pragma once

#include "framework/graphics/IDoubleRECT.h"

#include <atomic>
#include <cstdint>
#include <vector>

class IControl;

// A control's hidden flag in a layout (1 hidden, 0 shown). The plug-in's parameter reactions set it under the
// plug-in lock, possibly on the audio thread, while the editor thread reads it; copies take the current
// value.
class LayoutHiddenFlag {
public:
    LayoutHiddenFlag(int32_t value = 0) : value_(value) {}
    LayoutHiddenFlag(const LayoutHiddenFlag& other) : value_(other.Get()) {}
    LayoutHiddenFlag& operator=(const LayoutHiddenFlag& other) {
        Set(other.Get());
        return *this;
    }
    int32_t Get() const { return value_.load(std::memory_order_relaxed); }
    void Set(int32_t value) { value_.store(value, std::memory_order_relaxed); }
    operator int32_t() const { return Get(); }

private:
    std::atomic<int32_t> value_;
};

// The stored layout of one view mode. Every list runs in the order of the editor's controls at attach time.
struct ViewModeLayout {
    std::vector<IControl*> controls;   // not owned
    std::vector<IControl*> layerOrder; // not owned: the order in which the view mode layers the controls
    std::vector<IDoubleRECT> drawRects;
    std::vector<IDoubleRECT> targetRects;
    std::vector<LayoutHiddenFlag> hidden;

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
