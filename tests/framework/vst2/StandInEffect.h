#pragma once

#include "framework/vst2/IEffectVST.h"

#include <cstdint>

// A small plug-in over the VST2 binding, standing in for the meter in the binding's tests: four parameters,
// pass-through, a state (frames seen, per-input peaks and the transport the host reported at the last block,
// then the parameters) and an editor with two knobs.
class StandInEffect : public IEffectVST {
public:
    static constexpr int32_t kStateMarker = 0x53744931; // "1ItS" in the chunk
    static constexpr int32_t kChannels = 6;

    explicit StandInEffect(vst2::audioMasterCallback host);
    ~StandInEffect() override;

    void ProcessBlockDouble(double** inputs, double** outputs, int32_t frames) override;
    bool SaveState(StateChunk* chunk) override;
    int32_t LoadState(const StateChunk* chunk, int32_t position) override;

private:
    double framesSeen_ = 0.0;
    float peaks_[kChannels] = {};
    TransportInfo transport_;
};
