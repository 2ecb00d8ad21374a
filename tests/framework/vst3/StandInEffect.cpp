#include "tests/framework/vst3/StandInEffect.h"

#include "framework/graphics/IGraphicsWin.h"
#include "framework/graphics/IKnobControl.h"
#include "framework/vst3/EffectInstance.h"
#include "framework/vst3/PluginFactory.h"
#include "platform/Raster.h"

#include <algorithm>

namespace {
EffectConfig StandInConfig() {
    EffectConfig config;
    config.parameterCount = StandInEffect::kParameterCount;
    config.channelIO = "1-1 2-2 6-6";
    config.presetCount = 1;
    config.effectName = "Corvane Loudness Meter";
    config.productName = "Corvane Loudness Meter";
    config.makerName = "Corvane";
    config.version = 0x10003;
    config.uniqueCode = 0x77766D43;
    config.makerCode = 0x6B7A7143;
    config.apiKind = ApiKind::Vst3;
    return config;
}

constexpr uint32_t kBackground = 0xFF203040;
constexpr uint32_t kBar = 0xFFE0A020;

// Fills its rectangle.
class PanelControl : public IControl {
public:
    // A parameter index of -1 ties the panel to no parameter, so clicks on it name none.
    PanelControl(IEffectBase* plug, const IRECT& rect) : IControl(plug, rect, -1, IBlend{}) {}
    bool Draw(IGraphics* graphics) override {
        const IRECT& r = GetDrawRECT();
        // Repaints the whole draw rectangle with the background colour.
        Raster_FillRect(graphics->GetBackBuffer(), r.L, r.T, r.R - r.L, r.B - r.T, kBackground, 1.0f,
                        Raster_ModeCopy);
        return true;
    }
};

// A vertical bar as tall as its parameter's normalised value.
class BarKnob : public IKnobControl {
public:
    BarKnob(IEffectBase* plug, const IRECT& rect, int32_t param)
        : IKnobControl(plug, rect, param, kVertical, 4.0) {}
    bool Draw(IGraphics* graphics) override {
        const IRECT& r = GetDrawRECT();
        // The height truncates toward zero. A 200-pixel-tall bar at value 0.5 gets 100 pixels,
        // filled upward from the bottom edge r.B.
        const int32_t height = static_cast<int32_t>((r.B - r.T) * GetValue());
        // Clears the whole rectangle first, so a falling value leaves no stale bar above the new
        // top.
        Raster_FillRect(graphics->GetBackBuffer(), r.L, r.T, r.R - r.L, r.B - r.T, kBackground, 1.0f,
                        Raster_ModeCopy);
        Raster_FillRect(graphics->GetBackBuffer(), r.L, r.B - height, r.R - r.L, height, kBar, 1.0f,
                        Raster_ModeCopy);
        return true;
    }
};
} // namespace

StandInEffect::StandInEffect() : IEffectVST3(StandInConfig()) {
    ParameterAt(kEnable)->DefineBool("Enable", true);
    ParameterAt(kEnable)->SetAutomatable(false);
    // The range is -24 to 24 with a default of 0, so the default normalised value is 0.5.
    ParameterAt(kGain)->DefineDouble("Gain", 0.0, -24.0, 24.0, 0.1, "dB", "Level");
    ParameterAt(kGain)->SetNegateDisplay(true);
    ParameterAt(kGain)->SetAutomatable(true);
    // An enum of three steps, 0 to 2. OnEditorOpened uses the step as the index into kWidths.
    ParameterAt(kSize)->DefineEnum("Size", 0.0, 3);
    ParameterAt(kSize)->SetAutomatable(false);
    ParameterAt(kSize)->AddDisplayText(0, "Small");
    ParameterAt(kSize)->AddDisplayText(1, "Medium");
    ParameterAt(kSize)->AddDisplayText(2, "Large");
    // The push_back in ProcessBlockDouble relies on this capacity.
    history.reserve(kHistoryCapacity);

    auto* editor = new IGraphicsWin(this);
    editor->SetModule(EffectModuleHandle());
    // Starts at the smallest width; OnEditorOpened widens it to the Size parameter's width.
    editor->Resize(kWidths[0], kHeight);
    // The panel spans kWidths[2], the widest size, so it covers the editor at every width.
    editor->AttachControl(new PanelControl(this, IRECT{0, 0, kWidths[2], kHeight}));
    // Enable is a bool, so its bar is full when on and empty when off.
    editor->AttachControl(new BarKnob(this, IRECT{20, 20, 60, 220}, kEnable));
    editor->AttachControl(new BarKnob(this, IRECT{80, 20, 120, 220}, kGain));
    AttachEditor(editor);
}

StandInEffect::~StandInEffect() {
    // The editor built in the constructor is deleted here.
    DeleteEditor();
}

void StandInEffect::OnParameterChanged(int32_t index) {
    IEffectVST3::OnParameterChanged(index);
    ++parameterNotices;
}

void StandInEffect::OnProcessingReset() {
    IEffectVST3::OnProcessingReset();
    ++processingResets;
}

void StandInEffect::OnHostDetected() {
    // Only counts; unlike the other hooks it does not call the base.
    ++hostNotices;
}

void StandInEffect::ProcessBlockDouble(double** inputs, double** outputs, int32_t frames) {
    // Works on a copy, so a block while stopped leaves lastTransport as it was. The saved
    // transport changes only while the host plays.
    TransportInfo transport = lastTransport;
    FillTransportInfo(&transport);
    if (transport.playing) {
        lastTransport = transport;
        // Stores inputs[0][0] only when there is at least one frame and one input, and stops
        // adding once kHistoryCapacity values are held.
        if (frames > 0 && InputCount() > 0 && static_cast<int32_t>(history.size()) < kHistoryCapacity)
            history.push_back(static_cast<float>(inputs[0][0]));
    }
    IEffectVST3::ProcessBlockDouble(inputs, outputs, frames);
}

bool StandInEffect::SaveState(StateChunk* chunk) {
    RecursiveLockGuard guard(PluginLock());
    const TransportInfo& t = lastTransport;
    // Put's result counts as success when above 0. Once ok is false, the && short-circuit skips
    // every later Put, and the call answers false.
    bool ok = chunk->Put(kStateTag) > 0;
    // The tag and these four int32 values make the first 20 bytes, kReportBytes.
    for (int32_t value : {parameterNotices, processingResets, hostNotices, StoredHostId()})
        ok = ok && chunk->Put(value) > 0;
    for (double value :
         {t.tempo, t.samplePosition, t.musicalPosition, t.lastBarPosition, t.loopStart, t.loopEnd})
        ok = ok && chunk->Put(value) > 0;
    // The bools are widened to int32, so each takes four bytes in the layout.
    for (int32_t value : {t.numerator, t.denominator, int32_t{t.playing}, int32_t{t.looping}})
        ok = ok && chunk->Put(value) > 0;
    ok = ok && chunk->Put(static_cast<int32_t>(history.size())) > 0;
    for (float value : history)
        ok = ok && chunk->Put(value) > 0;
    // The parameter block comes last, after the history.
    return ok && SerializeParams(chunk);
}

int32_t StandInEffect::LoadState(const StateChunk* chunk, int32_t position) {
    RecursiveLockGuard guard(PluginLock());
    int32_t tag = 0;
    position = chunk->Get(&tag, position);
    if (position < 0 || tag != kStateTag)
        return -1;
    // The counters describe the saving instance and are skipped.
    position += 4 * 4;
    TransportInfo transport;
    for (double* value : {&transport.tempo, &transport.samplePosition, &transport.musicalPosition,
                          &transport.lastBarPosition, &transport.loopStart, &transport.loopEnd})
        position = chunk->Get(value, position);
    int32_t flags[2] = {};
    position = chunk->Get(&transport.numerator, position);
    position = chunk->Get(&transport.denominator, position);
    position = chunk->Get(&flags[0], position);
    position = chunk->Get(&flags[1], position);
    transport.playing = flags[0] != 0;
    transport.looping = flags[1] != 0;
    int32_t count = 0;
    position = chunk->Get(&count, position);
    // Refuses a count that cannot fit in what remains. With 40 bytes left, a count of 11 exceeds
    // 40 / 4 = 10, so no vector is sized from a corrupt length.
    if (position < 0 || count < 0 || count > kHistoryCapacity || count > (chunk->Size() - position) / 4)
        return -1;
    // Reads into a local vector. History and transport change only after the parameter block also
    // parsed, so a failed load keeps both.
    std::vector<float> loaded(static_cast<size_t>(count));
    for (float& value : loaded)
        position = chunk->Get(&value, position);
    position = UnserializeParams(chunk, position);
    if (position < 0)
        return -1;
    history = std::move(loaded);
    // The moved-in vector has only the loaded size, so the reservation is made again for the audio
    // thread.
    history.reserve(kHistoryCapacity);
    lastTransport = transport;
    return position;
}

void StandInEffect::OnEditorOpened() {
    ++editorOpenings;
    // The Size value is truncated and clamped to 0 to 2. Value 1 gives width 500, and a value out
    // of range takes the nearest end.
    const int32_t size = std::clamp(static_cast<int32_t>(ParameterAt(kSize)->Value()), 0, 2);
    // Resizes only when the width differs, so opening at the current size sends the host no resize
    // request.
    if (Editor()->Width() != kWidths[size])
        Editor()->Resize(kWidths[size], kHeight);
}

IEffectVST3* CreateEffectInstance() {
    // The caller takes ownership of the new instance.
    return new StandInEffect();
}
