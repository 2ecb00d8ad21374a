#pragma once

#include "framework/vst2/IEffectVST.h"

#include <cstdint>

// A small plug-in over the VST2 binding, standing in for the meter in the binding's tests: four parameters,
// pass-through, measuring only while the host's transport plays (as the meter does), a state (frames
// measured, per-input peaks and the transport of the last measured block, then the parameters) and an editor
// with two knobs. In "Peak" mode the plug-in moves "Target" to its top itself: when the mode changes and in
// each block (an edit made while processing).
class StandInEffect : public IEffectVST {
public:
    static constexpr int32_t kStateMarker = 0x53744931; // "1ItS" in the chunk
    static constexpr int32_t kChannels = 6;

    explicit StandInEffect(vst2::audioMasterCallback host);
    ~StandInEffect() override;

    void ProcessBlockDouble(double** inputs, double** outputs, int32_t frames) override;
    // "Hold" on makes the open editor 400 by 250, off 320 by 200 (so a host sees editor resizes).
    void OnParameterChanged(int32_t index) override;
    bool SaveState(StateChunk* chunk) override;
    int32_t LoadState(const StateChunk* chunk, int32_t position) override;
    int32_t StateEnd(const StateChunk* chunk, int32_t position) override;

private:
    void PullTargetToFullScale();

    double framesSeen_ = 0.0;
    float peaks_[kChannels] = {};
    TransportInfo transport_;
    TransportInfo measuredTransport_;
};
