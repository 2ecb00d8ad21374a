#include "meter/Corvane_Loudness_Meter.h"

#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphicsWin.h"
#include "meter/display/CairoSurfaceHolder.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/TextDrawGrowableString.h"
#include "platform/System.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

// The module that holds this code holds the embedded font too.
platform::ModuleHandle MeterModule() {
    static const char marker = 0;
    return platform::ModuleOf(&marker);
}

enum UnitCaptionChoice : int32_t { kCaptionLUFS = 0, kCaptionLKFS = 1, kCaptionLU = 2, kCaptionLK = 3 };

} // namespace

EffectConfig Corvane_Loudness_Meter::MeterConfig() {
    EffectConfig config;
    config.parameterCount = kParameterCount;
    config.channelIO = "1-1 2-2 6-6";
    config.presetCount = 1;
    config.effectName = "Corvane Loudness Meter";
    config.productName = "";
    config.makerName = "Corvane";
    config.version = kVersion;
    config.uniqueCode = 0x77766D43; // wvmC
    config.makerCode = 0x6B7A7143;  // kzqC
    config.stateChunks = true;
    return config;
}

void Corvane_Loudness_Meter::Construct() {
    static constexpr IARGB kColours[10] = {
        {255, 0, 0, 0},       {255, 20, 20, 20},    {255, 255, 255, 255}, {255, 166, 166, 166},
        {255, 210, 210, 210}, {255, 79, 183, 141},  {255, 158, 65, 50},   {255, 246, 182, 64},
        {255, 81, 54, 4},     {255, 114, 172, 204},
    };
    std::copy(std::begin(kColours), std::end(kColours), colours);
    unitCaptions[kCaptionLUFS].Set("LUFS");
    unitCaptions[kCaptionLKFS].Set("LKFS");
    unitCaptions[kCaptionLU].Set("LU");
    unitCaptions[kCaptionLK].Set("LK");

    DefineParameters();
    // A save copies the measurement without the plug-in lock; these logs keep what the audio thread rewrites.
    saveLogs.AttachTo(analyzer);

    auto* editor = new IGraphicsWin(this);
    // The editor's window class and module folder belong to the module the meter is built into.
    editor->SetModule(MeterModule());
    auto* resize = new IEffectGUIResize(this, editor);
    resize->SetViewModeLimits(0, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    resize->SetScaleLimits(1.0, 1.0);
    SetGUIResize(resize);

    surface = std::make_unique<CairoSurfaceHolder>(this);
    surface->AttachBackground(editor, surface.get(), colours[1]);
    surface->module = MeterModule();
    surface->LoadFont();

    CreateControls(editor);
    AttachEditor(editor);
    surface->CreateSurface(editor);
    UpdateUnitCaption();
}

void Corvane_Loudness_Meter::DefineParameters() {
    DefineMeterParameters(*this);
}

Corvane_Loudness_Meter::~Corvane_Loudness_Meter() {
    // The controls point into the surface holder, the captions, the analyzer and the tracker: they go first.
    DeleteEditor();
    surface.reset();
}

void Corvane_Loudness_Meter::OnEditorResized() {
    IGraphics* editor = Editor();
    if (!editor || !surface || !surface->imageSurface || !surface->context)
        return;
    surface->DestroySurface();
    surface->CreateSurface(editor);
}

void Corvane_Loudness_Meter::FillTransportInfo(TransportInfo* info) {
    // A musical position the host left unreported keeps its value; marked beforehand, it can be told apart
    // from one reported for this call.
    const double kept = info->musicalPosition;
    info->musicalPosition = std::numeric_limits<double>::quiet_NaN();
    MeterBase::FillTransportInfo(info);
    const bool reported = !std::isnan(info->musicalPosition);
    if (!reported)
        info->musicalPosition = kept;
    // A stopped transport stays where it is for every slice: moved, it would look like a jump. So does a
    // position the host did not report: moved slice by slice, it would jump back at the next block.
    const int32_t offset = SliceOffset();
    if (offset <= 0 || !info->playing)
        return;
    if (info->samplePosition >= 0)
        info->samplePosition += offset;
    const double rate = SampleRate();
    if (reported && info->musicalPosition >= 0 && info->tempo > 0 && std::isfinite(info->tempo) && rate > 0)
        info->musicalPosition += offset * info->tempo / (60.0 * rate);
}

const char* Corvane_Loudness_Meter::UnitCaption() const {
    if (!unitCaptionControl)
        return "";
    return unitCaptionControl->text.load(std::memory_order_acquire)->Get();
}

void Corvane_Loudness_Meter::UpdateUnitCaption() {
    const bool relative = MeterParameterOn(this, kParamRelativeScale);
    const bool lk = unitIsLK.load(std::memory_order_relaxed);
    const int32_t choice = relative ? (lk ? kCaptionLK : kCaptionLU) : (lk ? kCaptionLKFS : kCaptionLUFS);
    if (!unitCaptionControl)
        return;
    unitCaptionControl->text.store(&unitCaptions[choice], std::memory_order_release);
    unitCaptionControl->SetDirty(true);
}
