/*
 * Provides a plug-in object with no host behind it for the framework tests. The constructor builds
 * a fixed configuration from a parameter count, a channel layout string and a preset count. The
 * host-facing overrides either do nothing or record what they receive, for the tests to read back.
 */
#pragma once

#include "framework/IEffectBase.h"

#include <utility>
#include <vector>

// A plug-in object without a host: records what it tells the host and counts its notices.
class TestEffect : public IEffectBase {
public:
    // Only the three arguments vary; every other field is the same for each test object.
    static EffectConfig Config(int32_t parameters, const char* channelIO, int32_t presets) {
        EffectConfig config;
        config.parameterCount = parameters;
        config.channelIO = channelIO;
        config.presetCount = presets;
        config.effectName = "Corvane Loudness Meter";
        config.productName = "";
        config.makerName = "Corvane";
        config.version = 0x10003;
        config.uniqueCode = 0x77766D43;
        config.makerCode = 0x6B7A7143;
        config.apiKind = ApiKind::Vst3;
        return config;
    }

    // The defaults give three parameters, three channel layouts and one preset; the preset tests
    // pass 1, "2-2", 3 instead.
    explicit TestEffect(int32_t parameters = 3, const char* channelIO = "1-1 2-2 6-6", int32_t presets = 1)
        : IEffectBase(Config(parameters, channelIO, presets)) {}

    // The base handler runs first, then the index is recorded.
    void OnParameterChanged(int32_t index) override {
        IEffectBase::OnParameterChanged(index);
        changed.push_back(index);
    }
    void BeginParameterEdit(int32_t) override {}
    // Edits are recorded as index and normalised value pairs; begin and end are ignored.
    void PerformParameterEdit(int32_t index, double normalised) override {
        edits.emplace_back(index, normalised);
    }
    void EndParameterEdit(int32_t) override {}
    void NotifyHostProgramChanged() override {}
    // The transport is always at sample 0.
    int32_t CurrentSamplePosition() override { return 0; }
    void FillTransportInfo(TransportInfo*) override {}
    void RequestEditorResize(int32_t, int32_t) override {}
    // The message is copied into the log, and sending always reports success.
    bool SendMidiToHost(const MidiMessage* message) override {
        sentMidi.push_back(*message);
        return true;
    }
    void OnPresetsChanged() override { ++presetNotices; }

    using IEffectBase::DeleteEditor;
    using IEffectBase::SetLatencyDelayLine;

    // Filled in call order, so tests can compare whole sequences.
    std::vector<int32_t> changed;
    std::vector<std::pair<int32_t, double>> edits;
    std::vector<MidiMessage> sentMidi;
    int presetNotices = 0;
};
