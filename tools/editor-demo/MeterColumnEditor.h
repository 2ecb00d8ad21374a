#pragma once
// The demo's editor: the meter column (bar, scale, target marker) and the read-outs of the meter's layout, on
// the window editor, drawn with cairo and the embedded font.

#include "framework/GrowableString.h"
#include "framework/graphics/IGraphicsWin.h"
#include "meter/display/CairoSurfaceHolder.h"

#include <atomic>
#include <memory>

class MainMeter;
class MeterTriangle;
class TextReadout;

// What the audio thread measured, handed to the controls (which keep it in atomics).
struct MeterReading {
    double momentary;
    double shortTerm;
    double integrated;
    double range;
    double momentaryMax;
    double shortTermMax;
    double truePeakMax;
};

class MeterColumnEditor {
public:
    // Builds the editor and attaches it to the plug-in (which owns it from then on).
    explicit MeterColumnEditor(IEffectBase* plug);
    ~MeterColumnEditor();

    IGraphicsWin* Editor() const { return editor_; }
    // Any thread: shows a reading.
    void Show(const MeterReading& reading);

private:
    IEffectBase* plug_;
    IGraphicsWin* editor_ = nullptr;
    CairoSurfaceHolder holder_;
    std::atomic<int32_t> targetLevel_{-23};
    std::atomic<bool> unitIsLK_{false};
    GrowableString unitCaption_{"LUFS"};
    MainMeter* bar_ = nullptr;
    MeterTriangle* marker_ = nullptr;
    TextReadout* readouts_[6] = {};
};
