// The edit-controller side of IEffectVST3: state, parameters and their texts, units and the program list, and
// the creation of editor views.

#include "framework/vst3/IEffectVST3.h"

#include "framework/vst3/IEffectVST3View.h"
#include "framework/vst3/Vst3Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace vst3;

namespace {
// State is read and written in blocks of this size, so no stream has to serve one huge request.
constexpr int32_t kStreamBlock = 64 * 1024;

// Writes every byte, however many calls the stream needs; false when it stops taking bytes.
bool WriteAll(IBStream* stream, const uint8_t* bytes, int32_t size) {
    int32_t done = 0;
    while (done < size) {
        const int32_t request = std::min(size - done, kStreamBlock);
        int32_t written = 0;
        if (stream->write(const_cast<uint8_t*>(bytes + done), request, &written) != kResultOk ||
            written <= 0 || written > request)
            return false;
        done += written;
    }
    return true;
}

// Reads the stream to its end into the chunk; false when a read fails or answers an impossible count.
bool ReadAll(IBStream* stream, StateChunk& chunk) {
    std::vector<uint8_t> buffer(kStreamBlock);
    uint8_t* block = buffer.data();
    for (;;) {
        int32_t got = 0;
        const tresult result = stream->read(block, kStreamBlock, &got);
        if (result != kResultOk && result != kResultFalse)
            return false;
        if (got < 0 || got > kStreamBlock)
            return false;
        if (got == 0)
            return true;
        const int32_t before = chunk.Size();
        if (before > INT32_MAX - got)
            return false;
        if (chunk.PutBytes(block, got) != before + got)
            return false;
        if (result == kResultFalse)
            return true;
    }
}
} // namespace

// ---- State ----

tresult IEffectVST3::setComponentState(IBStream*) {
    return kNotImplemented;
}

// The host's stream is written and read outside the plug-in lock: a stream may take its time (a file, a
// growing buffer) while the audio thread must not wait for it.
tresult IEffectVST3::WriteState(IBStream* stream) {
    // A save after a preset change holds the recalled preset, also when another thread is recalling it.
    // Saving takes the plug-in lock itself, as briefly as the plug-in can: a caller's lock around it would
    // hold the audio thread for the whole copy.
    {
        const std::unique_lock<std::recursive_mutex> presets = LockPresets();
        RecallRequestedPreset();
    }
    StateChunk chunk;
    if (!SaveState(&chunk))
        return kResultFalse;
    int32_t bypass = 0;
    {
        RecursiveLockGuard guard(PluginLock());
        bypass = Bypassed() ? 1 : 0;
    }
    const int32_t stateSize = chunk.Size();
    if (chunk.PutBytes(&bypass, 4) != stateSize + 4)
        return kResultFalse;
    return WriteAll(stream, chunk.Data(), chunk.Size()) ? kResultOk : kResultFalse;
}

tresult IEffectVST3::ReadState(IBStream* stream) {
    StateChunk state;
    if (!ReadAll(stream, state) || state.Size() < 4)
        return kResultFalse;
    // The bypass word ends the blob; the plug-in's state sees only the bytes before it.
    int32_t bypass = 0;
    const int32_t stateBytes = state.Size() - 4;
    state.Get(&bypass, stateBytes);
    state.ResizeZeroFilled(stateBytes);
    // The loaded state replaces a preset a process call asked for before it; a recall running on another
    // thread finishes first.
    const std::unique_lock<std::recursive_mutex> presets = LockPresets();
    const int32_t requested = requestedPreset_.exchange(-1, std::memory_order_relaxed);
    // A state that does not load, also for want of memory, leaves the plug-in as it was, its waiting preset
    // too (unless a process call asked for another meanwhile).
    const auto keepRequest = [this, requested] {
        int32_t none = -1;
        requestedPreset_.compare_exchange_strong(none, requested, std::memory_order_relaxed);
    };
    // Saving and loading take the plug-in lock themselves, as briefly as the plug-in can.
    try {
        StateChunk previous;
        const bool saved = SaveState(&previous);
        if (LoadState(&state, 0) < 0) {
            if (saved)
                LoadState(&previous, 0);
            keepRequest();
            return kResultFalse;
        }
    } catch (...) {
        keepRequest();
        throw;
    }
    RecursiveLockGuard guard(PluginLock());
    SetBypassed(bypass != 0);
    bypassValue_.store(bypass != 0 ? 1.0 : 0.0, std::memory_order_relaxed);
    RefreshParameterControls();
    return kResultOk;
}

tresult IEffectVST3::getControllerState(IBStream* state) {
    if (!state)
        return kInvalidArgument;
    try {
        return WriteState(state);
    } catch (...) {
        return kInternalError;
    }
}

tresult IEffectVST3::setControllerState(IBStream* state) {
    if (!state)
        return kInvalidArgument;
    try {
        return ReadState(state);
    } catch (...) {
        return kInternalError;
    }
}

// ---- Parameters ----

int32_t IEffectVST3::getParameterCount() {
    return static_cast<int32_t>(hostParameters_.size());
}

tresult IEffectVST3::getParameterInfo(int32_t paramIndex, ParameterInfo& info) {
    RecallRequestedPreset();
    if (paramIndex < 0 || paramIndex >= static_cast<int32_t>(hostParameters_.size()))
        return kInvalidArgument;
    info = hostParameters_[paramIndex]->Info();
    return kResultOk;
}

Vst3Parameter* IEffectVST3::FindParameter(ParamID id) const {
    for (const auto& parameter : hostParameters_) {
        if (parameter->Info().id == id)
            return parameter.get();
    }
    return nullptr;
}

IParameter* IEffectVST3::FrameworkParameter(ParamID id) const {
    return id < static_cast<ParamID>(ParameterCount()) ? ParameterAt(static_cast<int32_t>(id)) : nullptr;
}

tresult IEffectVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) {
    if (!string)
        return kInvalidArgument;
    if (!FrameworkParameter(id))
        return kResultFalse;
    const Vst3Parameter* parameter = FindParameter(id);
    if (!parameter)
        return kResultFalse;
    return parameter->ToString(valueNormalized, string) ? kResultOk : kResultFalse;
}

tresult IEffectVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    if (!string)
        return kInvalidArgument;
    const Vst3Parameter* parameter = FindParameter(id);
    if (!parameter)
        return kResultFalse;
    return parameter->FromString(string, valueNormalized) ? kResultOk : kResultFalse;
}

ParamValue IEffectVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    const Vst3Parameter* parameter = FindParameter(id);
    return parameter ? parameter->ToPlain(valueNormalized) : valueNormalized;
}

ParamValue IEffectVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    const IParameter* parameter = FrameworkParameter(id);
    if (!parameter)
        return plainValue;
    return parameter->NormalizeValue(std::isnan(plainValue) ? parameter->Minimum() : plainValue);
}

int32_t IEffectVST3::PresetIndexFor(double normalized) const {
    const int32_t count = PresetCount();
    const double share = std::clamp(normalized, 0.0, 1.0) * count;
    return std::min(static_cast<int32_t>(share), count - 1);
}

std::unique_lock<std::recursive_mutex> IEffectVST3::LockPresets() {
    std::unique_lock<std::recursive_mutex> presets(presetLock_, std::defer_lock);
    if (!PluginLock()->HeldByThisThread())
        presets.lock();
    return presets;
}

bool IEffectVST3::RecallRequestedPreset() {
    if (requestedPreset_.load(std::memory_order_relaxed) < 0 || PluginLock()->HeldByThisThread())
        return false;
    try {
        const std::lock_guard<std::recursive_mutex> presets(presetLock_);
        const int32_t index = requestedPreset_.exchange(-1, std::memory_order_relaxed);
        return index >= 0 && RecallPreset(index);
    } catch (...) {
        // Called from the host's calls, which answer on their own: a recall that cannot be had is not made.
        return false;
    }
}

ParamValue IEffectVST3::getParamNormalized(ParamID id) {
    RecallRequestedPreset();
    if (const IParameter* parameter = FrameworkParameter(id))
        return parameter->NormalizedValue();
    if (!FindParameter(id))
        return 0.0;
    if (id == kBypassParamId)
        return bypassValue_.load(std::memory_order_relaxed);
    if (id == kPresetParamId)
        return presetValue_.load(std::memory_order_relaxed);
    return 0.0;
}

tresult IEffectVST3::setParamNormalized(ParamID id, ParamValue value) {
    RecallRequestedPreset();
    if (std::isnan(value))
        return kResultFalse;
    if (IParameter* parameter = FrameworkParameter(id)) {
        parameter->SetFromNormalized(value);
        return kResultOk;
    }
    // The host's own two are kept for reading back; the processing takes them from process calls.
    if (!FindParameter(id) || (id != kBypassParamId && id != kPresetParamId))
        return kResultFalse;
    std::atomic<double>& kept = id == kBypassParamId ? bypassValue_ : presetValue_;
    kept.store(std::clamp(value, 0.0, 1.0), std::memory_order_relaxed);
    return kResultOk;
}

tresult IEffectVST3::setComponentHandler(IComponentHandler* handler) {
    componentHandler_ = handler;
    return kResultOk;
}

IPlugView* IEffectVST3::createView(FIDString name) {
    if (!name || std::strcmp(name, kEditorViewName) != 0)
        return nullptr;
    try {
        IEffectVST3View* view = new IEffectVST3View(this);
        return view;
    } catch (...) {
        return nullptr;
    }
}

// ---- IEditController2 ----

tresult IEffectVST3::setKnobMode(KnobMode) {
    return kResultOk;
}

tresult IEffectVST3::openHelp(TBool) {
    return kResultFalse;
}

tresult IEffectVST3::openAboutBox(TBool) {
    return kResultFalse;
}

// ---- IUnitInfo ----

int32_t IEffectVST3::getUnitCount() {
    return GroupNames().Count() + 1;
}

tresult IEffectVST3::getUnitInfo(int32_t unitIndex, UnitInfo& info) {
    if (unitIndex == 0) {
        info.id = kRootUnitId;
        info.parentUnitId = kNoParentUnitId;
        vst3text::Widen(info.name, 128, "Root Unit");
        info.programListId = kNoProgramListId;
        return kResultOk;
    }
    if (unitIndex < 1 || unitIndex > GroupNames().Count())
        return kResultFalse;
    info.id = unitIndex;
    info.parentUnitId = kRootUnitId;
    vst3text::Widen(info.name, 128, GroupNames().Get(unitIndex - 1));
    info.programListId = kNoProgramListId;
    return kResultOk;
}

// The presets are the one program list, when there are any.
int32_t IEffectVST3::getProgramListCount() {
    return PresetCount() > 0 ? 1 : 0;
}

tresult IEffectVST3::getProgramListInfo(int32_t listIndex, ProgramListInfo& info) {
    if (listIndex < 0 || listIndex >= getProgramListCount())
        return kResultFalse;
    info.id = static_cast<ProgramListID>(kPresetParamId);
    vst3text::Widen(info.name, 128, "Factory Presets");
    info.programCount = PresetCount();
    return kResultOk;
}

tresult IEffectVST3::getProgramName(ProgramListID listId, int32_t programIndex, String128 name) {
    if (listId != static_cast<ProgramListID>(kPresetParamId) || !name)
        return kResultFalse;
    const PresetSlot* preset = PresetAt(programIndex);
    vst3text::Widen(name, 128, preset ? preset->name : "");
    return kResultOk;
}

tresult IEffectVST3::getProgramInfo(ProgramListID, int32_t, FIDString, String128) {
    return kNotImplemented;
}

tresult IEffectVST3::hasProgramPitchNames(ProgramListID, int32_t) {
    return kNotImplemented;
}

tresult IEffectVST3::getProgramPitchName(ProgramListID, int32_t, int16_t, String128) {
    return kNotImplemented;
}

UnitID IEffectVST3::getSelectedUnit() {
    return kRootUnitId;
}

tresult IEffectVST3::selectUnit(UnitID) {
    return kNotImplemented;
}

tresult IEffectVST3::getUnitByBus(MediaType, BusDirection, int32_t, int32_t, UnitID&) {
    return kNotImplemented;
}

tresult IEffectVST3::setUnitProgramData(int32_t, int32_t, IBStream*) {
    return kNotImplemented;
}

// ---- IConnectionPoint ----

tresult IEffectVST3::connect(IConnectionPoint* other) {
    if (!other)
        return kInvalidArgument;
    if (peer_)
        return kResultFalse;
    peer_ = other;
    return kResultOk;
}

tresult IEffectVST3::disconnect(IConnectionPoint* other) {
    if (!other || other != peer_)
        return kResultFalse;
    peer_ = nullptr;
    return kResultOk;
}

tresult IEffectVST3::notify(IMessage* message) {
    return message ? kResultFalse : kInvalidArgument;
}
