#pragma once
// A small plug-in on the VST3 binding, standing in for the meter in the binding's tests: three parameters,
// pass-through, a state that reports what the binding told it, and an editor with two controls.
//
// Its saved state (little-endian), which the test host decodes:
//   int32 kStateTag; int32 parameter notices; int32 processing resets; int32 host notices; int32 host id;
//   the transport seen by the last audio block while it played: double tempo, sample position, musical
//   position, bar position, loop start, loop end; int32 numerator, denominator, playing, looping; int32 n,
//   then n floats of history (one per block processed while the host's transport plays: the block's first
//   sample of channel 0); the parameter block of IEffectBase.
// Like the meter's measurement, the transport and history are restored by LoadState and change only while
// the transport plays, so a host that saves, reloads and saves again writes the same bytes after the first
// kReportBytes (the counters, which describe the instance).

#include "framework/vst3/IEffectVST3.h"

#include <vector>

class StandInEffect : public IEffectVST3 {
public:
    static constexpr int32_t kStateTag = 0x444E5453; // "STND"
    static constexpr int32_t kReportBytes = 20;
    // Parameters.
    enum : int32_t { kEnable = 0, kGain = 1, kSize = 2, kParameterCount = 3 };
    // Editor sizes by the Size parameter.
    static constexpr int32_t kWidths[3] = {400, 500, 640};
    static constexpr int32_t kHeight = 300;
    // The history never grows past this many values, so the audio thread never allocates.
    static constexpr int32_t kHistoryCapacity = 1 << 16;

    StandInEffect();
    ~StandInEffect() override;

    void OnParameterChanged(int32_t index) override;
    void OnProcessingReset() override;
    void OnHostDetected() override;
    void ProcessBlockDouble(double** inputs, double** outputs, int32_t frames) override;
    bool SaveState(StateChunk* chunk) override;
    int32_t LoadState(const StateChunk* chunk, int32_t position) override;
    void OnEditorOpened() override;
    void OnEditorClosed() override { ++editorClosings; }
    void OnEditorResized() override { ++editorResizes; }

    int32_t parameterNotices = 0;
    int32_t processingResets = 0;
    int32_t hostNotices = 0;
    int32_t editorOpenings = 0;
    int32_t editorClosings = 0;
    int32_t editorResizes = 0;
    TransportInfo lastTransport;
    std::vector<float> history;
};
