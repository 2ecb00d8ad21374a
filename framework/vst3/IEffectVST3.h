#pragma once
// The VST3 side of a plug-in object: one object is the component, the audio processor, the edit controller
// (with its second interface), the unit information and the connection point, with one reference count. The
// plug-in class derives from it; the bundle's factory creates it through CreateEffectInstance.

#include "framework/IEffectBase.h"
#include "framework/vst3/IEffectParameter.h"
#include "platform/vst3/Vst3Interfaces.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IEffectVST3View;

// IComponent and IEditController both name their state operations setState and getState; these two layers
// give each interface's pair a name of its own.
class Vst3ComponentStateSide : public vst3::IComponent {
public:
    vst3::tresult setState(vst3::IBStream* state) final { return setComponentOwnState(state); }
    vst3::tresult getState(vst3::IBStream* state) final { return getComponentOwnState(state); }
    virtual vst3::tresult setComponentOwnState(vst3::IBStream* state) = 0;
    virtual vst3::tresult getComponentOwnState(vst3::IBStream* state) = 0;
};

class Vst3ControllerStateSide : public vst3::IEditController {
public:
    vst3::tresult setState(vst3::IBStream* state) final { return setControllerState(state); }
    vst3::tresult getState(vst3::IBStream* state) final { return getControllerState(state); }
    virtual vst3::tresult setControllerState(vst3::IBStream* state) = 0;
    virtual vst3::tresult getControllerState(vst3::IBStream* state) = 0;
};

class IEffectVST3 : public IEffectBase,
                    public Vst3ComponentStateSide,
                    public vst3::IAudioProcessor,
                    public Vst3ControllerStateSide,
                    public vst3::IEditController2,
                    public vst3::IUnitInfo,
                    public vst3::IConnectionPoint {
public:
    static constexpr vst3::ParamID kPresetParamId = 0x70727374; // 'prst'
    static constexpr vst3::ParamID kBypassParamId = 0x62706173; // 'bpas'

    explicit IEffectVST3(const EffectConfig& config);
    ~IEffectVST3() override;

    // FUnknown (one implementation for every interface).
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    uint32_t addRef() override;
    uint32_t release() override;

    // IPluginBase, reached through IComponent and IEditController alike.
    vst3::tresult initialize(vst3::FUnknown* context) override;
    vst3::tresult terminate() override;

    // IComponent.
    vst3::tresult getControllerClassId(vst3::TUID classId) override;
    vst3::tresult setIoMode(vst3::IoMode mode) override;
    int32_t getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
    vst3::tresult getBusInfo(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                             vst3::BusInfo& bus) override;
    vst3::tresult getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
    vst3::tresult activateBus(vst3::MediaType type, vst3::BusDirection dir, int32_t index,
                              vst3::TBool state) override;
    vst3::tresult setActive(vst3::TBool state) override;
    // The component's state answers "not implemented": the state travels through the controller's.
    vst3::tresult setComponentOwnState(vst3::IBStream* state) override;
    vst3::tresult getComponentOwnState(vst3::IBStream* state) override;

    // IAudioProcessor.
    vst3::tresult setBusArrangements(vst3::SpeakerArrangement* inputs, int32_t numIns,
                                     vst3::SpeakerArrangement* outputs, int32_t numOuts) override;
    vst3::tresult getBusArrangement(vst3::BusDirection dir, int32_t index,
                                    vst3::SpeakerArrangement& arr) override;
    vst3::tresult canProcessSampleSize(int32_t symbolicSampleSize) override;
    uint32_t getLatencySamples() override;
    vst3::tresult setupProcessing(vst3::ProcessSetup& setup) override;
    vst3::tresult setProcessing(vst3::TBool state) override;
    vst3::tresult process(vst3::ProcessData& data) override;
    uint32_t getTailSamples() override;

    // IEditController. Its state is the plug-in's saved state followed by the int32 bypass word.
    vst3::tresult setControllerState(vst3::IBStream* state) override;
    vst3::tresult getControllerState(vst3::IBStream* state) override;
    vst3::tresult setComponentState(vst3::IBStream* state) override;
    int32_t getParameterCount() override;
    vst3::tresult getParameterInfo(int32_t paramIndex, vst3::ParameterInfo& info) override;
    vst3::tresult getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                        vst3::String128 string) override;
    vst3::tresult getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                        vst3::ParamValue& valueNormalized) override;
    vst3::ParamValue normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::ParamValue plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
    vst3::ParamValue getParamNormalized(vst3::ParamID id) override;
    vst3::tresult setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* createView(vst3::FIDString name) override;

    // IEditController2.
    vst3::tresult setKnobMode(vst3::KnobMode mode) override;
    vst3::tresult openHelp(vst3::TBool onlyCheck) override;
    vst3::tresult openAboutBox(vst3::TBool onlyCheck) override;

    // IUnitInfo.
    int32_t getUnitCount() override;
    vst3::tresult getUnitInfo(int32_t unitIndex, vst3::UnitInfo& info) override;
    int32_t getProgramListCount() override;
    vst3::tresult getProgramListInfo(int32_t listIndex, vst3::ProgramListInfo& info) override;
    vst3::tresult getProgramName(vst3::ProgramListID listId, int32_t programIndex,
                                 vst3::String128 name) override;
    vst3::tresult getProgramInfo(vst3::ProgramListID listId, int32_t programIndex,
                                 vst3::FIDString attributeId, vst3::String128 attributeValue) override;
    vst3::tresult hasProgramPitchNames(vst3::ProgramListID listId, int32_t programIndex) override;
    vst3::tresult getProgramPitchName(vst3::ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                      vst3::String128 name) override;
    vst3::UnitID getSelectedUnit() override;
    vst3::tresult selectUnit(vst3::UnitID unitId) override;
    vst3::tresult getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, int32_t busIndex,
                               int32_t channel, vst3::UnitID& unitId) override;
    vst3::tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                     vst3::IBStream* data) override;

    // IConnectionPoint: the peer is remembered, not called; no message is handled.
    vst3::tresult connect(vst3::IConnectionPoint* other) override;
    vst3::tresult disconnect(vst3::IConnectionPoint* other) override;
    vst3::tresult notify(vst3::IMessage* message) override;

    // Host services for the framework.
    void OpenHostContextMenu(int32_t paramIndex, int32_t x, int32_t y) override;
    void BeginParameterEdit(int32_t index) override;
    void PerformParameterEdit(int32_t index, double normalised) override;
    void EndParameterEdit(int32_t index) override;
    void NotifyHostProgramChanged() override {}
    bool IsOfflineRender() override;
    int32_t CurrentSamplePosition() override;
    void FillTransportInfo(TransportInfo* info) override;
    void RequestEditorResize(int32_t width, int32_t height) override;
    void ChangeLatency(int32_t frames) override;
    bool SendMidiToHost(const MidiMessage*) override { return false; }

    // The open editor views; the view holding the editor window takes part in resizing.
    void AddView(IEffectVST3View* view);
    void RemoveView(IEffectVST3View* view);
    // A view takes the editor window (false when another view holds it) or gives it back.
    bool ClaimEditor(IEffectVST3View* view);
    void ReleaseEditor(IEffectVST3View* view);

    // Recalls the preset that a process call asked for, on the calling thread; false when none waits, or when
    // the thread holds the plug-in lock (a process call, or a host answering inside an edit), which leaves
    // the request for a later call. Loading a state allocates and may wait, so process only records the
    // request (the last one wins) and the host's next call from its main thread where a state may change
    // performs it: the controller's parameter info and value calls, getState (so that a save holds the
    // recalled state), setupProcessing, setActive, and the open editor's run-loop timer. setState drops a
    // waiting request (the loaded state wins), and so does terminate.
    bool RecallRequestedPreset();

    // The bus speaker arrangement for a channel count.
    static vst3::SpeakerArrangement SpeakerArrangementForChannels(int32_t channels);

private:
    struct Bus {
        std::u16string name;
        vst3::SpeakerArrangement arrangement = 0;
        vst3::BusType type = vst3::kMain;
        uint32_t flags = 0;
        std::atomic<bool> active{false};
    };
    using BusList = std::vector<std::unique_ptr<Bus>>;

    // A bus as it starts out: active when its flags make it default-active.
    static std::unique_ptr<Bus> NewBus(std::u16string name, vst3::SpeakerArrangement arrangement,
                                       vst3::BusType type, uint32_t flags);
    static void AddBus(BusList& list, const char* name, vst3::SpeakerArrangement arrangement,
                       vst3::BusType type, uint32_t flags);
    BusList* Buses(vst3::MediaType type, vst3::BusDirection dir);
    void CreateBusesAndParameters();
    Vst3Parameter* FindParameter(vst3::ParamID id) const;
    // The preset that a normalized "Preset" value selects: one equal share of [0, 1] per preset, 1.0 the
    // last.
    int32_t PresetIndexFor(double normalized) const;
    IParameter* FrameworkParameter(vst3::ParamID id) const;
    // A call without a process context: the kept transport, if it plays, moves on by the previous call's
    // frames, where the host's would be had it sent one.
    void MoveKeptTransportOn();
    void ApplyParameterChanges(vst3::IParameterChanges* changes);
    void ApplyMidiEvents(vst3::IEventList* events);
    void ConnectInputs(const vst3::ProcessData& data, bool doubles);
    // Every output writes its scratch and no host buffer until ConnectOutputs connects it.
    void DisconnectOutputs();
    void ConnectOutputs(const vst3::ProcessData& data, bool doubles);
    // Writes the host's output buffers of active buses that the call's processing did not write.
    void FillUnwrittenOutputs(const vst3::ProcessData& data, bool processed);
    void KeepTransport(const vst3::ProcessContext& context);
    // Tells the host through IComponentHandler2, where its handler offers it, that the state changed: a
    // host may ignore performEdit for parameters that are not automatable (Ardour does), and would then
    // lose the user's edit on quitting. Only a user's edit in the editor calls it.
    void MarkHostStateChanged();
    vst3::tresult ProcessUnderLock(vst3::ProcessData& data);
    // The preset lock, which a recall running on another thread holds until it ends; not taken by a thread
    // that holds the plug-in lock (a host answering inside an edit), which must never wait for it.
    std::unique_lock<std::recursive_mutex> LockPresets();
    vst3::tresult WriteState(vst3::IBStream* stream);
    vst3::tresult ReadState(vst3::IBStream* stream);

    std::atomic<uint32_t> refCount_{1};
    bool initialized_ = false;
    vst3::FUnknown* hostContext_ = nullptr;
    vst3::IComponentHandler* componentHandler_ = nullptr;
    vst3::IConnectionPoint* peer_ = nullptr;

    int32_t sideChainChannels_ = 0;
    bool sideChainActive_ = false;
    BusList audioInputs_;
    BusList audioOutputs_;
    BusList eventInputs_;

    std::vector<std::unique_ptr<Vst3Parameter>> hostParameters_;
    // The values "Bypass" and "Preset" were last given, by the controller or a process call; what the
    // controller reads back. The processing's bypass itself changes in process and with a loaded state.
    std::atomic<double> bypassValue_{0.0};
    std::atomic<double> presetValue_{0.0};
    // The preset index a process call asked for, -1 when none waits (see RecallRequestedPreset).
    std::atomic<int32_t> requestedPreset_{-1};
    // Orders a recall against another, against a loaded state and before a save; never taken by the audio
    // thread, nor by a thread that holds the plug-in lock. Recursive: a host may call the controller back
    // during a recall.
    std::recursive_mutex presetLock_;

    // The setup kept for process and IsOfflineRender.
    vst3::ProcessSetup setup_{vst3::kRealtime, vst3::kSample32, 0, 44100.0};
    bool setupDone_ = false;
    // The host's transport as its validity bits allowed it to be read; written and read inside process.
    vst3::ProcessContext transport_{};
    bool haveTransport_ = false;
    int32_t framesSinceTransport_ = 0;
    // Output parameter changes of the running process call, for edits that start on the audio thread.
    vst3::IParameterChanges* outputChanges_ = nullptr;

    std::vector<IEffectVST3View*> views_;
    IEffectVST3View* editorView_ = nullptr;
};
