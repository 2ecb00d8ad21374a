#pragma once
// A plug-in object for the editor demo, standing in for the meter plug-in class: the meter's parameters and
// identity, a real loudness analyzer, host services that go nowhere.

#include "MeterColumnEditor.h"
#include "framework/IEffectBase.h"
#include "meter/engine/LoudnessAnalyzer.h"

#include <memory>

class DemoPlug : public IEffectBase {
public:
    DemoPlug();
    ~DemoPlug() override;

    void OpenHostContextMenu(int32_t, int32_t, int32_t) override {}
    void BeginParameterEdit(int32_t) override {}
    void PerformParameterEdit(int32_t, double) override {}
    void EndParameterEdit(int32_t) override {}
    void NotifyHostProgramChanged() override {}
    int32_t CurrentSamplePosition() override { return 0; }
    double CurrentTempo() override { return 120.0; }
    void CurrentTimeSignature(int32_t*, int32_t*) override {}
    void FillTransportInfo(TransportInfo*) override {}
    void RequestEditorResize(int32_t, int32_t) override {}
    bool SendMidiToHost(const MidiMessage*) override { return false; }

    LoudnessAnalyzer analyzer{this};
    // The editor's controls point into it: it outlives the editor, which the destructor deletes first.
    std::unique_ptr<MeterColumnEditor> view;
};
