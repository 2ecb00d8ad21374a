// Builds a plug-in object without a host and shows what the framework core does with it: identity,
// channel configurations, bit-exact pass-through of six channels and the parameter round trip.
#include "framework/IEffectBase.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A plug-in object with the meter's identity whose host services go nowhere.
class DemoEffect : public IEffectBase {
public:
    static EffectConfig MakeConfig() {
        EffectConfig config;
        config.parameterCount = 3;
        config.channelIO = "1-1 2-2 6-6";
        config.presetCount = 1;
        config.effectName = "Corvane Loudness Meter";
        config.makerName = "Corvane";
        config.version = 0x10003;
        config.uniqueCode = 0x77766D43;
        config.makerCode = 0x6B7A7143;
        config.apiKind = ApiKind::Vst3;
        return config;
    }

    DemoEffect() : IEffectBase(MakeConfig()) {
        ParameterAt(0)->DefineDouble("Gate", -10, -60, 30, 0.1);
        ParameterAt(1)->DefineEnum("Standard", 1, 7);
        ParameterAt(2)->DefineBool("Pause", false);
    }

    void BeginParameterEdit(int32_t) override {}
    void PerformParameterEdit(int32_t, double) override {}
    void EndParameterEdit(int32_t) override {}
    void NotifyHostProgramChanged() override {}
    int32_t CurrentSamplePosition() override { return 0; }
    double CurrentTempo() override { return 120.0; }
    void CurrentTimeSignature(int32_t* numerator, int32_t* denominator) override {
        *numerator = 4;
        *denominator = 4;
    }
    void FillTransportInfo(TransportInfo*) override {}
    void RequestEditorResize(int32_t, int32_t) override {}
    bool SendMidiToHost(const MidiMessage*) override { return false; }
};

void PrintCode(const char* label, int32_t code) {
    std::printf("%s: %c%c%c%c (0x%08X)\n", label, (code >> 24) & 0xFF, (code >> 16) & 0xFF,
                (code >> 8) & 0xFF, code & 0xFF, static_cast<unsigned>(code));
}

void PrintParameters(const DemoEffect& effect) {
    for (int32_t i = 0; i < effect.ParameterCount(); ++i) {
        char text[IParameter::kDisplayTextSize];
        effect.ParameterAt(i)->FormatDisplayText(text);
        std::printf("  %-8s = %s\n", effect.ParameterAt(i)->Name(), text);
    }
}

} // namespace

int main() {
    DemoEffect effect;
    std::printf("effect: %s by %s\n", effect.EffectName(), effect.MakerName());
    PrintCode("unique code", effect.UniqueCode());
    PrintCode("maker code", effect.MakerCode());
    std::printf("version: 0x%X (%d.%d.%d)\n", static_cast<unsigned>(effect.Version()), effect.Version() >> 16,
                (effect.Version() >> 8) & 0xFF, effect.Version() & 0xFF);
    std::printf("I/O configurations:");
    for (int32_t i = 0; i < effect.LegalIOCount(); ++i)
        std::printf(" %d-%d", effect.LegalIOAt(i)->inputs, effect.LegalIOAt(i)->outputs);
    std::printf(" (2-6 legal: %s)\n", effect.LegalIO(2, 6) ? "yes" : "no");

    // A host block of 1000 frames through a block size of 256: processed in slices.
    const int32_t frames = 1000;
    effect.ChangeBlockSize(256);
    std::vector<std::vector<float>> in(6, std::vector<float>(frames));
    std::vector<std::vector<float>> out(6, std::vector<float>(frames, 0.0f));
    std::vector<float*> hostInputs;
    for (int32_t c = 0; c < 6; ++c) {
        for (int32_t f = 0; f < frames; ++f)
            in[c][f] = static_cast<float>(std::sin(0.01 * (c + 1) * f) * 0.5);
        hostInputs.push_back(in[c].data());
        effect.InputChannelAt(c)->connected = true;
        effect.OutputChannelAt(c)->connected = true;
        effect.OutputChannelAt(c)->floatDestination = out[c].data();
    }
    effect.ProcessFloatBlock(0, 6, hostInputs.data(), frames, false);
    bool identical = true;
    for (int32_t c = 0; c < 6; ++c)
        identical = identical && std::memcmp(in[c].data(), out[c].data(), frames * sizeof(float)) == 0;
    std::printf("pass-through of 6 channels x %d frames: %s\n", frames,
                identical ? "bit-identical" : "DIFFERENT");

    StateChunk chunk;
    const bool saved = effect.SerializeParams(&chunk);
    std::printf("parameters saved (%s, %d bytes):\n", saved ? "ok" : "failed", chunk.Size());
    PrintParameters(effect);
    effect.ParameterAt(0)->Set(12.5);
    effect.ParameterAt(1)->Set(4);
    effect.ParameterAt(2)->Set(1);
    std::printf("changed:\n");
    PrintParameters(effect);
    const int32_t end = effect.UnserializeParams(&chunk, 0);
    std::printf("restored (read up to byte %d):\n", end);
    PrintParameters(effect);
    return identical && saved && end == chunk.Size() ? 0 : 1;
}
