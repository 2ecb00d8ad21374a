#pragma once

#include "framework/IEffectBase.h"
#include "framework/StateChunk.h"
#include "framework/vst2/HostParentWindow.h"
#include "framework/vst2/IdleRunLoop.h"
#include "platform/vst2/Vst2Abi.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The framework's VST 2.4 wrapper of IEffectBase: the effect record the host holds, its dispatcher, process
// and parameter callbacks, the host services through the host callback, and the program and bank chunks.
// A plug-in class derives from it; each library defines CreateEffectInstance (VstEntry.h) to create it.
class IEffectVST : public IEffectBase {
public:
    // Limits of the texts copied into host buffers, bytes with the terminator. Parameter names get more than
    // the published 8 bytes (every host gives them a larger buffer), as much as a parameter name holds.
    static constexpr int32_t kParamNameBytes = 32;

    // The configuration's interface kind becomes Vst2.
    IEffectVST(vst2::audioMasterCallback host, const EffectConfig& config);
    ~IEffectVST() override;

    vst2::AEffect* Effect() { return &effect_; }
    // The object behind an effect record, null for a record this wrapper did not fill.
    static IEffectVST* FromEffect(vst2::AEffect* effect);

    // Host services.
    void BeginParameterEdit(int32_t index) override;
    void PerformParameterEdit(int32_t index, double normalised) override;
    void EndParameterEdit(int32_t index) override;
    void NotifyHostProgramChanged() override;
    bool IsOfflineRender() override;
    int32_t CurrentSamplePosition() override;
    void FillTransportInfo(TransportInfo* info) override;
    HostId QueryHostId() override;
    void RequestEditorResize(int32_t width, int32_t height) override;
    void InitForHost() override;
    void AttachEditor(IGraphics* editor) override;
    void ChangeLatency(int32_t frames) override;
    bool SendMidiToHost(const MidiMessage* message) override;
    bool SendSysExToHost(const SysExMessage* message) override;

    // The effect record's callbacks. No exception leaves them.
    static vst2::VstIntPtr VSTDispatcher(vst2::AEffect* effect, vst2::VstInt32 opcode, vst2::VstInt32 index,
                                         vst2::VstIntPtr value, void* ptr, float opt);
    static void VSTProcessAdding(vst2::AEffect* effect, float** inputs, float** outputs,
                                 vst2::VstInt32 frames);
    static void VSTProcessFloat(vst2::AEffect* effect, float** inputs, float** outputs,
                                vst2::VstInt32 frames);
    static void VSTProcessDouble(vst2::AEffect* effect, double** inputs, double** outputs,
                                 vst2::VstInt32 frames);
    static float VSTParamGet(vst2::AEffect* effect, vst2::VstInt32 index);
    static void VSTParamSet(vst2::AEffect* effect, vst2::VstInt32 index, float value);

protected:
    // One dispatcher call under the plug-in lock (effClose, effEditIdle and the calls that take the lock
    // themselves are handled before it).
    vst2::VstIntPtr Dispatch(vst2::VstInt32 opcode, vst2::VstInt32 index, vst2::VstIntPtr value, void* ptr,
                             float opt);
    vst2::VstIntPtr CallHost(vst2::VstInt32 opcode, vst2::VstInt32 index = 0, vst2::VstIntPtr value = 0,
                             void* ptr = nullptr, float opt = 0.0f);

private:
    // The preset lock for a program or chunk call. A call that comes while its thread holds the plug-in lock
    // (a host calling back from inside a host call of ours) only tries it: another thread may hold it and
    // wait for the plug-in lock. Without the lock the call is refused and answers 0.
    std::unique_lock<std::recursive_mutex> TakePresetLock();
    // effSetProgram and effSetProgramName, under the preset lock: a preset's state is saved and loaded
    // without holding the plug-in lock.
    vst2::VstIntPtr ChangeProgram(vst2::VstInt32 opcode, vst2::VstIntPtr value, void* ptr);
    // effSetSampleRate, effSetBlockSize and effMainsChanged: the change under the plug-in lock, then the
    // processing reset after it is released, which takes the lock itself as long as it needs it (the plug-in
    // may prepare for the new configuration without holding the audio thread).
    vst2::VstIntPtr ChangeProcessing(vst2::VstInt32 opcode, vst2::VstIntPtr value, float opt);
    vst2::VstIntPtr GetChunk(vst2::VstInt32 index, void* ptr);
    vst2::VstIntPtr SetChunk(vst2::VstInt32 index, vst2::VstIntPtr size, const void* bytes);
    vst2::VstIntPtr StringToParameter(vst2::VstInt32 index, const char* text);
    vst2::VstIntPtr PinProperties(vst2::VstInt32 index, void* ptr, bool inputs);
    vst2::VstIntPtr ProcessEvents(const void* ptr);
    vst2::VstIntPtr VendorSpecific(vst2::VstInt32 index, vst2::VstIntPtr value, void* ptr, float opt);
    vst2::VstIntPtr CanDo(const char* text);
    void ApplySpeakerArrangement(const vst2::VstSpeakerArrangement* arrangement, bool inputs);
    bool OpenEditor(void* parent);
    void CloseEditor();
    void EditIdle();
    const vst2::VstTimeInfo* HostTime(vst2::VstInt32 filter);

    // Connects the host's buffers of one block: null buffers count as disconnected channels for the block.
    // Float inputs are converted by the processing (blockInputs_), double buffers are used in place.
    template <typename Sample> void BeginBlock(Sample** inputs, Sample** outputs);
    void EndBlock();
    // Runs process (IEffectVST&) on one host block inside processing, under the plug-in lock, the block's
    // buffers connected around it. No exception leaves it.
    template <typename Sample, typename Process>
    static void ProcessHostBlock(vst2::AEffect* effect, Sample** inputs, Sample** outputs,
                                 vst2::VstInt32 frames, Process&& process);

    // Marks the calling thread as inside one of this effect's process callbacks for the scope's lifetime.
    // Sends the edits made inside processing to the host as begin, automate, end, one per parameter.
    void DeliverPendingEdits();

    vst2::ERect editRect_{};
    vst2::audioMasterCallback host_;
    vst2::VstSpeakerArrangement inputArrangement_{};
    vst2::VstSpeakerArrangement outputArrangement_{};
    bool hostSetUpDone_ = false;
    // The presets and the chunk buffers are changed only by the dispatcher's program and chunk calls, under
    // presetLock_: taken before the plug-in lock, never waited for while holding it, and never by the audio
    // thread. It is re-entrant for a host that calls back into the dispatcher from a host call made under it.
    // The presets' names, stored flags and the current preset change under the plug-in lock too, so the calls
    // that only read them take the plug-in lock alone.
    std::recursive_mutex presetLock_;
    StateChunk programChunk_;
    StateChunk bankChunk_;
    vst2::AEffect effect_{};
    HostParentWindow parentWindow_;
    // The run loop an editor window on a windowing system registers its task with; effEditIdle runs it.
    IdleRunLoop runLoop_;
    // Per block: the host's input buffers of the channels that read one, and the connected flags the block
    // changed (sized at construction, so processing allocates nothing).
    std::unique_ptr<float*[]> blockInputs_;
    std::unique_ptr<bool[]> savedInputConnected_;
    std::unique_ptr<bool[]> savedOutputConnected_;
    // Per parameter: the bits of the latest normalised value edited inside processing and not yet sent to
    // the host, or kNoPendingEdit.
    static constexpr uint64_t kNoPendingEdit = ~uint64_t{0};
    std::unique_ptr<std::atomic<uint64_t>[]> pendingEdits_;
};
