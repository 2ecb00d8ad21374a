/*
 * A test plug-in with four parameters and a two-knob editor. While the host transport plays, it
 * records each channel's peak and counts frames, then passes the audio on through the base class.
 * When Mode is set to its third value ("Peak"), it edits its own Target parameter up to full
 * scale. It does this both when a parameter changes and at the start of each double-precision
 * block. Its state chunk holds a marker, the frames seen, a count-prefixed peak vector, the
 * measured transport and then the parameters; LoadState reads that layout and StateEnd only
 * measures where it ends.
 */
#include "StandInEffect.h"

#include "framework/IParameter.h"
#include "framework/graphics/IGraphicsWin.h"
#include "framework/graphics/IKnobControl.h"
#include "framework/vst2/VstEntry.h"
#include "platform/Raster.h"

#include <algorithm>
#include <cmath>

namespace {

// The names, codes and counts here are the values that the scanner and effect-record tests read
// back.
EffectConfig StandInConfig() {
    EffectConfig config;
    config.parameterCount = 4;
    config.channelIO = "1-1 2-2 6-6";
    config.presetCount = 1;
    config.effectName = "Corvane Stand-in Effect";
    config.productName = "";
    config.makerName = "Corvane";
    config.version = 0x10003;
    config.uniqueCode = 0x77766D43;
    config.makerCode = 0x6B7A7143;
    return config;
}

// A knob that fills its rectangle, brighter for higher values.
class BarKnob : public IKnobControl {
public:
    BarKnob(IEffectBase* plug, const IRECT& rect, int32_t paramIdx)
        : IKnobControl(plug, rect, paramIdx, 0, 1.0) {}
    bool Draw(IGraphics* graphics) override {
        const IRECT& r = GetDrawRECT();
        // The clamped value, scaled to 0–255, goes into the red byte; for example, 0.5 gives 127
        // and the colour 0xFF7F4080.
        const auto level = static_cast<uint32_t>(std::clamp(GetValue(), 0.0, 1.0) * 255.0);
        Raster_FillRect(graphics->GetBackBuffer(), r.L, r.T, r.R - r.L, r.B - r.T,
                        0xFF000000u | (level << 16) | 0x4080u, 1.0f, Raster_ModeCopy);
        return true;
    }
};

} // namespace

StandInEffect::StandInEffect(vst2::audioMasterCallback host) : IEffectVST(host, StandInConfig()) {
    ParameterAt(0)->DefineDouble("Target", -23.0, -60.0, 0.0, 0.1, "LUFS");
    ParameterAt(1)->DefineEnum("Mode", 0.0, 3);
    ParameterAt(1)->AddDisplayText(0, "Slow");
    ParameterAt(1)->AddDisplayText(1, "Fast");
    ParameterAt(1)->AddDisplayText(2, "Peak");
    ParameterAt(2)->DefineBool("Hold", false);
    ParameterAt(3)->DefineInt("Measurement Channel Layout Offset", 0.0, -30.0, 30.0);

    // The destructor pairs this editor with DeleteEditor.
    auto* editor = new IGraphicsWin(this);
    editor->Resize(320, 200);
    editor->AttachControl(new BarKnob(this, IRECT{20, 20, 140, 180}, 0));
    editor->AttachControl(new BarKnob(this, IRECT{180, 20, 300, 180}, 1));
    AttachEditor(editor);
}

StandInEffect::~StandInEffect() {
    DeleteEditor();
}

// "Peak" reads against full scale: "Target" moves to its top, through a passing value, as a plug-in edits its
// own parameters both from a host's parameter change and while processing.
void StandInEffect::PullTargetToFullScale() {
    // Mode values below 1.5 (Slow, Fast) never pull. A Target already at normalised 1.0 returns
    // early, so the edits go out once and a repeated call sends nothing.
    if (ParameterAt(1)->Value() < 1.5 || ParameterAt(0)->NormalizedValue() >= 1.0)
        return;
    BeginParameterEdit(0);
    SetParameterFromEditor(0, 0.5);
    SetParameterFromEditor(0, 1.0);
    EndParameterEdit(0);
}

void StandInEffect::OnParameterChanged(int32_t index) {
    IEffectVST::OnParameterChanged(index);
    if (index == 1)
        PullTargetToFullScale();
    // Hold switches the open editor between 400×250 and 320×200; with no open window, nothing is
    // resized.
    if (index == 2 && Editor() && Editor()->IsWindowOpen()) {
        const bool hold = ParameterAt(2)->Value() > 0.5;
        Editor()->Resize(hold ? 400 : 320, hold ? 250 : 200);
    }
}

void StandInEffect::ProcessBlockDouble(double** inputs, double** outputs, int32_t frames) {
    PullTargetToFullScale();
    FillTransportInfo(&transport_);
    // Only while playing are peaks and frames updated and the transport copied, so the saved state
    // keeps the transport of the last measured block.
    if (transport_.playing) {
        for (int32_t c = 0; c < std::min(InputCount(), kChannels); ++c) {
            for (int32_t k = 0; k < frames; ++k)
                peaks_[c] = std::max(peaks_[c], static_cast<float>(std::fabs(inputs[c][k])));
        }
        framesSeen_ += frames;
        measuredTransport_ = transport_;
    }
    IEffectVST::ProcessBlockDouble(inputs, outputs, frames);
}

bool StandInEffect::SaveState(StateChunk* chunk) {
    // Field order and sizes must match LoadState and StateEnd: int32 marker, double frames, int32
    // count, the floats, six doubles and four int32. The ok chain stops putting after the first
    // failed Put.
    bool ok = chunk->Put(kStateMarker) > 0 && chunk->Put(framesSeen_) > 0 && chunk->Put(kChannels) > 0;
    for (float peak : peaks_)
        ok = ok && chunk->Put(peak) > 0;
    const TransportInfo& t = measuredTransport_;
    for (double v : {t.tempo, t.samplePosition, t.musicalPosition, t.lastBarPosition, t.loopStart, t.loopEnd})
        ok = ok && chunk->Put(v) > 0;
    for (int32_t v : {t.numerator, t.denominator, int32_t{t.playing}, int32_t{t.looping}})
        ok = ok && chunk->Put(v) > 0;
    return ok && SerializeParams(chunk);
}

int32_t StandInEffect::LoadState(const StateChunk* chunk, int32_t position) {
    int32_t marker = 0;
    position = chunk->Get(&marker, position);
    // A wrong marker turns the position into -1, the failed-read value.
    if (position >= 0 && marker != kStateMarker)
        position = -1;
    double frames = 0.0;
    position = chunk->Get(&frames, position);
    // A negative or non-finite frame count leaves the previous framesSeen_ in place.
    if (position >= 0 && std::isfinite(frames) && frames >= 0.0)
        framesSeen_ = frames;
    // The peak vector: a count that is negative or reaches past the end is a failed read.
    int32_t count = 0;
    position = chunk->Get(&count, position);
    // The count is checked in 64 bits, so a huge count such as 2^30 (2^32 bytes) fails instead of
    // wrapping.
    if (position >= 0 && (count < 0 || int64_t{count} * 4 > int64_t{chunk->Size()} - position))
        position = -1;
    for (int32_t i = 0; i < count && position >= 0; ++i) {
        float peak = 0.0f;
        position = chunk->Get(&peak, position);
        // Peaks past kChannels are read but dropped, so a chunk with more channels still loads.
        if (position >= 0 && i < kChannels && std::isfinite(peak))
            peaks_[i] = peak;
    }
    TransportInfo& t = measuredTransport_;
    for (double* v :
         {&t.tempo, &t.samplePosition, &t.musicalPosition, &t.lastBarPosition, &t.loopStart, &t.loopEnd})
        position = chunk->Get(v, position);
    for (int32_t* v : {&t.numerator, &t.denominator})
        position = chunk->Get(v, position);
    int32_t playing = 0;
    int32_t looping = 0;
    position = chunk->Get(&playing, position);
    position = chunk->Get(&looping, position);
    t.playing = playing != 0;
    t.looping = looping != 0;
    return UnserializeParams(chunk, position);
}

int32_t StandInEffect::StateEnd(const StateChunk* chunk, int32_t position) {
    // What LoadState reads: marker, frames, the peak vector, six doubles and four int32 of transport.
    int32_t marker = 0;
    position = chunk ? chunk->Get(&marker, position) : -1;
    if (position < 0 || marker != kStateMarker)
        return -1;
    int32_t count = 0;
    // The offset of 8 skips the frames double without reading it.
    position = chunk->Get(&count, position + 8);
    // For example, a count of 6 needs 24 + 48 + 16 = 88 bytes left after the count.
    const int64_t rest = int64_t{count} * 4 + 6 * 8 + 4 * 4;
    if (position < 0 || count < 0 || rest > int64_t{chunk->Size()} - position)
        return -1;
    // ParamsEnd measures the parameter block that follows the transport fields.
    return ParamsEnd(chunk, position + static_cast<int32_t>(rest));
}

IEffectVST* CreateEffectInstance(vst2::audioMasterCallback host) {
    return new StandInEffect(host);
}
