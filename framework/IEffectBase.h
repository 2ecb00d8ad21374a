#pragma once

#include "framework/ChannelRecords.h"
#include "framework/GrowableBuffer.h"
#include "framework/GrowableString.h"
#include "framework/HostId.h"
#include "framework/IParameter.h"
#include "framework/LatencyDelayLine.h"
#include "framework/MidiMessages.h"
#include "framework/PointerList.h"
#include "framework/PresetSlot.h"
#include "framework/RecursiveLock.h"
#include "framework/StateChunk.h"
#include "framework/TransportInfo.h"
#include "platform/Types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

class IGraphics;
class IEffectGUIResize;
class LiveEditor;

// Which plug-in interface a deliverable serves.
enum class ApiKind : int32_t { Vst2 = 0, Vst3 = 1 };

// Identity and configuration a plug-in class hands to IEffectBase.
struct EffectConfig {
    int32_t parameterCount = 0;
    const char* channelIO = "";
    int32_t presetCount = 0;
    const char* effectName = "";
    const char* productName = "";
    const char* makerName = "";
    int32_t version = 0;
    int32_t uniqueCode = 0;
    int32_t makerCode = 0;
    ApiKind apiKind = ApiKind::Vst3;
    bool stateChunks = true;
    bool instrument = false;
    bool midi = false;
};

// The host-independent plug-in object: identity, parameters, presets, channel configurations and records,
// the bypass delay line, the attached editor and the re-entrant plug-in lock. A binding derives from it and
// provides the host services; the plug-in class derives from the binding.
class IEffectBase {
public:
    static constexpr int32_t kNameSize = 128;
    // What a host may set up, in every binding: blocks above kMaxBlockSize frames are absurd, and rates
    // outside [kMinSampleRate, kMaxSampleRate] cannot be served (below 100 Hz there is no 10 ms slot; far
    // above the highest studio rates a bogus value would size buffers for gigabytes).
    static constexpr int32_t kMaxBlockSize = 1 << 20;
    static constexpr double kMinSampleRate = 100.0;
    static constexpr double kMaxSampleRate = 3072000.0;
    static constexpr bool ServesSampleRate(double rate) {
        return rate >= kMinSampleRate && rate <= kMaxSampleRate; // false for NaN
    }

    explicit IEffectBase(const EffectConfig& config);
    virtual ~IEffectBase();
    IEffectBase(const IEffectBase&) = delete;
    IEffectBase& operator=(const IEffectBase&) = delete;

    // Notices and processing the plug-in class overrides.
    virtual void OnProcessingReset();
    virtual void OnParameterChanged(int32_t index);
    virtual void ProcessBlockDouble(double** inputs, double** outputs, int32_t frames);
    virtual void ProcessBlockFloat(float** inputs, float** outputs, int32_t frames);
    // A slice of frames that the host bypassed, under the plug-in lock, before its outputs take the bypass
    // pass-through: the plug-in's processing does not run, but it may follow the host's transport.
    virtual void OnBypassedSlice(int32_t) {}
    virtual void OnEditorOpened() {}
    virtual void OnEditorClosed() {}
    virtual void SpareNotifyA() {}
    virtual void OnActiveChanged(bool active);
    virtual void OnMidiMessage(const MidiMessage* message);
    virtual void OnSysExMessage(const SysExMessage*) {}
    virtual bool NameForMidiNote(int32_t note, char* out);
    virtual bool SaveState(StateChunk* chunk);
    virtual int32_t LoadState(const StateChunk* chunk, int32_t position);
    // Where the state that LoadState would read from position ends, or -1 when LoadState would refuse it;
    // read and checked without changing the plug-in or taking its lock.
    virtual int32_t StateEnd(const StateChunk* chunk, int32_t position);
    virtual bool MatchesStoredState(const double* values, int32_t start);
    virtual void OnEditorResized() {}
    virtual void OnGUIResizeLayout(int32_t, double, double) {}
    virtual bool SpareQuery() { return false; }
    virtual void OnHostDetected() {}
    virtual void OpenHostContextMenu(int32_t, int32_t, int32_t) {}
    virtual void SetParameterFromEditor(int32_t index, double normalised);

    // Host services the binding provides.
    virtual void BeginParameterEdit(int32_t index) = 0;
    virtual void PerformParameterEdit(int32_t index, double normalised) = 0;
    virtual void EndParameterEdit(int32_t index) = 0;
    virtual void NotifyHostProgramChanged() = 0;
    virtual bool IsOfflineRender() { return false; }
    virtual int32_t CurrentSamplePosition() = 0;
    // The tempo and time signature of FillTransportInfo's record: what the host reports, else a new record's
    // 120 beats per minute and 4/4.
    virtual double CurrentTempo();
    virtual void CurrentTimeSignature(int32_t* numerator, int32_t* denominator);
    virtual void FillTransportInfo(TransportInfo* info) = 0;
    virtual HostId QueryHostId() { return hostId_; }
    virtual ApiKind HostApiKind() { return apiKind_; }
    virtual void RequestEditorResize(int32_t width, int32_t height) = 0;
    virtual void InitForHost() {}
    virtual void AttachEditor(IGraphics* editor);
    virtual void ChangeLatency(int32_t frames);
    virtual bool SendMidiToHost(const MidiMessage* message) = 0;
    virtual bool SendSysExToHost(const SysExMessage*) { return false; }
    virtual void RefreshParameterControls();
    virtual void SpareNotifyB() {}
    virtual void OnPresetsChanged() {}
    // Sizes every scratch buffer to frames doubles (zeroed). A size that cannot be held by every buffer
    // (negative or above kMaxBlockSize) is refused and the old block size kept. Answers whether frames is
    // committed.
    virtual bool ChangeBlockSize(int32_t frames);

    // Parameters.
    IParameter* ParameterAt(int32_t index) const { return parameters_.Get(index); }
    int32_t ParameterCount() const { return parameters_.Count(); }
    // A value the host gives a parameter (normalised, or plain from a host's text), in the one order both
    // bindings use: the parameter takes it, the editor's controls show it, then the plug-in reacts. A
    // normalised value is held within [0, 1]; NaN and unknown indexes change nothing. Answers whether the
    // parameter took the value.
    bool ApplyHostParameterChange(int32_t index, double value, bool normalised);

    // Channel configurations and bus labels.
    bool LegalIO(int32_t inputs, int32_t outputs) const;
    int32_t LegalIOCount() const { return legalIO_.Count(); }
    const LegalIOEntry* LegalIOAt(int32_t index) const { return legalIO_.Get(index); }
    GrowableString* SetInputBusName(int32_t index, const char* text);
    PointerList<GrowableString>& InputBusLabels() { return inputBusLabels_; }
    PointerList<GrowableString>& OutputBusLabels() { return outputBusLabels_; }

    // Channel records and the processing path (all under the plug-in lock). Frame counts beyond the block
    // size are cut to it by these three; the two slicing drivers below process any frame count.
    void ImportFloatInputs(int32_t first, int32_t count, float** hostBuffers, int32_t frames);
    void ProcessToFloatOutputs(int32_t frames);
    void BypassToFloatOutputs(int32_t frames);
    void ClearChannelScratch();
    // 32-bit host block: imports inputs [first, first + count) from hostBuffers (one per connected input),
    // processes (or bypasses) and writes every connected output's float destination, in slices of the block
    // size. Without a block size the connected outputs get silence.
    void ProcessFloatBlock(int32_t first, int32_t count, float** hostBuffers, int32_t frames, bool bypassed);
    // The same, adding each processed sample to what the connected outputs' float destinations hold.
    void ProcessAddToFloatOutputs(int32_t first, int32_t count, float** hostBuffers, int32_t frames);
    // Inputs from the third on read their scratch (not connected); with three or more outputs, the outputs
    // from the third on stay connected.
    void DisconnectExtraInputs();
    // 64-bit host block, used in place: connected slots point at the host's buffers (inputs that outputs of
    // other channels overlap are read from copies); processed in slices of the block size so that the
    // scratch is never overrun.
    void ProcessDoubleBlock(int32_t frames, bool bypassed);

    int32_t InputCount() const { return inputChannels_.Count(); }
    int32_t OutputCount() const { return outputChannels_.Count(); }
    InputChannel* InputChannelAt(int32_t index) const { return inputChannels_.Get(index); }
    OutputChannel* OutputChannelAt(int32_t index) const { return outputChannels_.Get(index); }
    double** InputData() const { return static_cast<double**>(inputData_.Data()); }
    double** OutputData() const { return static_cast<double**>(outputData_.Data()); }

    // Parameter block and presets.
    bool SerializeParams(StateChunk* chunk);
    int32_t UnserializeParams(const StateChunk* chunk, int32_t position);
    // Where the parameter block UnserializeParams would read from position ends; -1 when it is cut short.
    int32_t ParamsEnd(const StateChunk* chunk, int32_t position) const;
    // The presets are guarded by their caller: the binding's preset lock, never taken by the audio thread
    // (or the binding's set-up, before the host can call anything else). Their states are saved and loaded
    // through SaveState and LoadState, which take the plug-in lock themselves as briefly as the plug-in can,
    // so these are called without holding it; names, stored flags and the current preset change under the
    // plug-in lock, so that a reader of them needs only that lock.
    bool RecallPreset(int32_t index);
    // Every preset never stored (up to count of them) is named "Empty" and takes the current state.
    void FillEmptyPresets(int32_t count);
    // Stores the current state into the current preset; a non-empty name renames it. False when the state
    // could not be saved: the preset keeps the state it held.
    bool ModifyCurrentPreset(const char* name);
    // Appends every preset: int32 name length, the name's bytes, a stored byte and, when stored, its state.
    bool SerializePresets(StateChunk* chunk);
    // Reads what SerializePresets wrote and recalls the current preset; the next position, or -1 when the
    // bank ends early or holds a negative or overlong name length or a state that does not load. A refused
    // bank changes neither the presets nor the plug-in's state: every state is checked with StateEnd before
    // anything changes.
    int32_t UnserializePresets(const StateChunk* chunk, int32_t position);
    // The preset's name; "" outside the presets.
    const char* PresetNameAt(int32_t index) const;
    // OnParameterChanged for every parameter in index order: the values held are applied again (on opening,
    // after a loaded state, before the first block). What the reactions change on the way reaches the
    // editor's controls but is no one's edit, so the host is not sent it as one.
    void NotifyAllParametersChanged();
    int32_t PresetCount() const { return presets_.Count(); }
    PresetSlot* PresetAt(int32_t index) const { return presets_.Get(index); }
    int32_t CurrentPresetIndex() const { return currentPresetIndex_; }

    // Identity and host.
    const char* EffectName() const { return effectName_; }
    const char* ProductName() const { return productName_; }
    const char* MakerName() const { return makerName_; }
    int32_t UniqueCode() const { return uniqueCode_; }
    int32_t MakerCode() const { return makerCode_; }
    int32_t Version() const { return version_; }
    // The version 0xMMmmpp written in decimal digits, MMmmpp (1.0.3 is 10003).
    int32_t DecimalVersion() const {
        return (version_ >> 16) * 10000 + ((version_ >> 8) & 0xFF) * 100 + (version_ & 0xFF);
    }
    HostId StoredHostId() const { return hostId_; }
    void SetHostId(HostId id) { hostId_ = id; }
    int32_t HostVersion() const { return hostVersion_; }
    void SetHostVersion(int32_t version) { hostVersion_ = version; }
    bool StateChunks() const { return stateChunks_; }
    bool IsInstrument() const { return instrument_; }
    bool TakesMidi() const { return midi_; }
    // Set by the audio thread (a host's bypass parameter), read by the host's other threads.
    bool Bypassed() const { return bypassed_.load(std::memory_order_relaxed); }
    void SetBypassed(bool bypassed) { bypassed_.store(bypassed, std::memory_order_relaxed); }

    // Audio settings.
    double SampleRate() const { return sampleRate_; }
    void SetSampleRate(double rate) { sampleRate_ = rate; }
    int32_t BlockSize() const { return blockSize_; }
    // Frames of the host's block before the slice being processed (0 outside the slicing drivers).
    int32_t SliceOffset() const { return sliceOffset_; }
    int32_t Latency() const { return latency_; }
    int32_t TailSize() const { return tailSize_; }
    void SetTailSize(int32_t frames) { tailSize_ = frames; }
    LatencyDelayLine* DelayLine() const { return delayLine_; }

    RecursiveLock* PluginLock() { return &lock_; }
    IGraphics* Editor() const { return editor_; }
    // The editor window's opening in the host's window and its closing, the one sequence of both bindings'
    // editor views: the window opens, then OnEditorOpened and the resizing layer's OnEditorOpen follow;
    // OnEditorClosed comes before the window closes. Opening answers whether a window opened; closing does
    // nothing while no window is open.
    bool OpenEditorWindow(platform::WindowHandle parent);
    void CloseEditorWindow();
    IEffectGUIResize* GUIResize() const { return guiResize_; }
    LiveEditor* GetLiveEditor() const { return liveEditor_.get(); }
    PointerList<const char>& GroupNames() { return groupNames_; }

protected:
    // The binding installs the bypass delay line; the plug-in object owns it from then on.
    void SetLatencyDelayLine(LatencyDelayLine* line);
    // The plug-in class sets its resize object; the editor owns it once attached.
    void SetGUIResize(IEffectGUIResize* resize) { guiResize_ = resize; }
    // Deletes the attached editor (and so its controls). The most-derived class calls it first in its
    // destructor, while the members its controls point into still exist; later calls do nothing.
    void DeleteEditor();

private:
    void ParseChannelIO(const char* text, int32_t* maxInputs, int32_t* maxOutputs);
    void PassThroughDouble(double** inputs, double** outputs, int32_t frames);
    // Whether a connected output's frames overlap a connected input's other than its own channel's used in
    // place.
    bool OutputsOverlapOtherInputs(int32_t frames) const;
    void ImportFloatSlice(int32_t first, int32_t count, float** hostBuffers, int32_t offset, int32_t frames);
    void ProcessSlice(int32_t frames, bool bypassed);
    void ExportFloatSlice(int32_t offset, int32_t frames);
    void AddFloatSlice(int32_t offset, int32_t frames);
    void ProcessFloatSlices(int32_t first, int32_t count, float** hostBuffers, int32_t frames, bool bypassed,
                            bool add);

    PointerList<LegalIOEntry> legalIO_;
    RecursiveLock lock_;
    char effectName_[kNameSize] = {};
    char productName_[kNameSize] = {};
    char makerName_[kNameSize] = {};
    int32_t uniqueCode_;
    int32_t makerCode_;
    int32_t version_;
    ApiKind apiKind_;
    HostId hostId_ = kHostUnknown;
    int32_t hostVersion_ = 0;
    bool stateChunks_;
    bool instrument_;
    bool midi_;
    std::atomic<bool> bypassed_{false};
    int32_t currentPresetIndex_ = 0;
    // Above 0 while NotifyAllParametersChanged runs; touched under the plug-in lock only.
    int32_t hostEditsMuted_ = 0;
    // The thread inside a process call of this plug-in, if any (ProcessingScope).
    friend class ProcessingScope;
    std::atomic<std::thread::id> processingThread_{};
    double sampleRate_ = 44100.0;
    int32_t blockSize_ = 0;
    int32_t sliceOffset_ = 0;
    int32_t latency_ = 0;
    int32_t tailSize_ = 0;
    LatencyDelayLine* delayLine_ = nullptr;
    PointerList<const char> groupNames_{ListOwnership::Referring};
    IGraphics* editor_ = nullptr;
    IEffectGUIResize* guiResize_ = nullptr;
    // Made with the plug-in; records the attached layout even while its switch stays off.
    std::unique_ptr<LiveEditor> liveEditor_;
    PointerList<IParameter> parameters_;
    PointerList<PresetSlot> presets_;
    GrowableBuffer inputData_{GrowableBuffer::kDataGranularity};
    GrowableBuffer outputData_{GrowableBuffer::kDataGranularity};
    PointerList<InputChannel> inputChannels_;
    PointerList<OutputChannel> outputChannels_;
    PointerList<GrowableString> inputBusLabels_;
    PointerList<GrowableString> outputBusLabels_;
    // The host's 64-bit buffers (inputs, then outputs) while a block is processed in slices.
    GrowableBuffer sliceBases_{GrowableBuffer::kDataGranularity};
};
