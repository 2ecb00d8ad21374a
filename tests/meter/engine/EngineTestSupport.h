/*
 * Supplies helpers for the engine tests: a host-less effect whose transport values a test sets, dB
 * and sine generators, and Configure and Feed, which prepare a LoudnessAnalyzer and drive it
 * sample by sample. Configure runs first and leaves the analyzer reset. Feed generates each
 * 1024-frame chunk into per-channel buffers, then calls ProcessSample for every frame, advances
 * analyzer.position itself and runs a callback after each sample. The frame numbers passed to the
 * generator restart at 0 in every Feed call, so callers add their own offset to continue a signal.
 */
#pragma once

#include "framework/IEffectBase.h"
#include "meter/engine/LoudnessAnalyzer.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

// A plug-in object without a host whose transport the test scripts.
class ScriptedEffect : public IEffectBase {
public:
    static EffectConfig Config() {
        EffectConfig config;
        config.channelIO = "1-1 2-2 6-6";
        config.presetCount = 1;
        config.effectName = "Corvane Loudness Meter";
        config.makerName = "Corvane";
        config.version = 0x10003;
        return config;
    }

    ScriptedEffect() : IEffectBase(Config()) {}

    void BeginParameterEdit(int32_t) override {}
    void PerformParameterEdit(int32_t, double) override {}
    void EndParameterEdit(int32_t) override {}
    void NotifyHostProgramChanged() override {}
    // Always 0; the tests steer the transport through `host` instead.
    int32_t CurrentSamplePosition() override { return 0; }
    double CurrentTempo() override { return host.tempo; }
    void CurrentTimeSignature(int32_t* numerator, int32_t* denominator) override {
        *numerator = host.numerator;
        *denominator = host.denominator;
    }
    // Copies the whole scripted struct, so every field the test set is reported at once.
    void FillTransportInfo(TransportInfo* info) override { *info = host; }
    void RequestEditorResize(int32_t, int32_t) override {}
    bool SendMidiToHost(const MidiMessage*) override { return false; }

    // What the host reports at the next transport query.
    TransportInfo host;
};

inline double DbToAmplitude(double db) {
    // For example, -6.0206 dB gives 0.5 and 20 dB gives 10.
    return std::pow(10.0, db / 20.0);
}

inline double Sine(double frequency, double rate, int64_t frame, double phase = 0) {
    // `phase` is in radians. A frequency of rate / 4 advances a quarter cycle per frame.
    return std::sin(2 * std::numbers::pi * frequency * static_cast<double>(frame) / rate + phase);
}

// Sets up an analyzer for `channels` measured channels of `configuration`, reset, Elapsed mode.
inline void Configure(LoudnessAnalyzer& analyzer, double rate, int32_t channels, int32_t configuration) {
    // Rate and channel count are set before Reset so that Reset sizes its state for them. Any
    // configuration other than Mono or Stereo is counted as six channels.
    analyzer.SetProcessingConfiguration(rate, channels);
    analyzer.channelConfiguration = configuration;
    analyzer.configurationChannelCount = configuration == Mono ? 1 : configuration == Stereo ? 2 : 6;
    analyzer.Reset();
}

// Feeds `frames` frames from `generate(frame, values)` (one value per channel) to the analyzer, advancing the
// position by one per sample from `analyzer.position`; `afterSample` runs after every sample.
template <typename Generate, typename After>
void Feed(LoudnessAnalyzer& analyzer, int32_t channels, int64_t frames, Generate generate,
          After afterSample) {
    constexpr int32_t kChunk = 1024;
    // Buffers are sized once and never resized, so the pointers gathered below stay valid for the
    // whole call.
    std::vector<std::vector<double>> buffers(static_cast<size_t>(channels), std::vector<double>(kChunk));
    std::vector<const double*> pointers;
    for (auto& b : buffers)
        pointers.push_back(b.data());
    std::vector<double> frame(static_cast<size_t>(channels));
    for (int64_t start = 0; start < frames; start += kChunk) {
        // The last chunk may be short: 2500 frames run as 1024, 1024 and 452. Zero or negative
        // frames feed nothing.
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(kChunk, frames - start));
        // The whole chunk is generated before any of it is processed, so a generator cannot react
        // to analyzer state within the same chunk.
        for (int32_t i = 0; i < count; ++i) {
            generate(start + i, frame.data());
            for (int32_t c = 0; c < channels; ++c)
                buffers[c][i] = frame[c];
        }
        for (int32_t i = 0; i < count; ++i) {
            analyzer.ProcessSample(pointers.data(), i);
            // Incremented after processing, so afterSample already sees the position of the next
            // sample.
            ++analyzer.position;
            afterSample();
        }
    }
}

// Same as above with a callback that does nothing.
template <typename Generate>
void Feed(LoudnessAnalyzer& analyzer, int32_t channels, int64_t frames, Generate generate) {
    Feed(analyzer, channels, frames, generate, [] {});
}
