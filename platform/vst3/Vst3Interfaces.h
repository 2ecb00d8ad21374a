/*
 * Declares the abstract classes through which a host and a VST 3 plug-in call each other across a
 * shared library. An object is first reached as an FUnknown, and each of its other interfaces is
 * obtained by passing that interface's iid bytes to queryInterface, which hands back a counted
 * reference that the caller must release. A host starts at IPluginFactory, creates a component
 * from a class id and queries it for IAudioProcessor, then builds the controller named by
 * getControllerClassId. Processing calls follow the component's lifecycle: initialize,
 * setupProcessing, setActive, setProcessing, then process, undone in reverse before terminate.
 */
#pragma once
// Interfaces of the VST 3 binary interface on Linux x86_64: classes of pure virtual methods in their
// published slot order, each single-inheriting its base; no virtual destructors (they would shift every
// slot). Each interface carries its identifier as `iid`.

#include "platform/vst3/Vst3Records.h"

namespace vst3 {

// queryInterface compares the 16 bytes at iid with each interface the object offers (Uid::Matches
// makes that comparison). On a match it stores an added reference in obj and answers kResultOk;
// otherwise it sets obj to null and answers kNoInterface. addRef and release return the new count,
// and the last release frees the object.
class FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};

// initialize receives the host's context object, from which the plug-in may query
// IHostApplication; terminate undoes it, and no other calls are expected before initialize or
// after terminate.
class IPluginBase : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

// getClassInfo and createInstance take an index from 0 to countClasses() - 1. Despite their
// FIDString type, createInstance's cid and iid point to 16 raw identifier bytes, so they are
// compared as bytes, not read as text.
class IPluginFactory : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

// Adds one slot after IPluginFactory's, so the same pointer also serves callers that only know the
// base; a host queries for this iid before it calls getClassInfo2.
class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr Uid iid = MakeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr Uid iid = MakeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};

// read and write move up to numBytes and report the count actually moved through their out
// pointer. seek takes kIBSeekSet, kIBSeekCur or kIBSeekEnd and reports the new position through
// result.
class IBStream : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    virtual tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
    virtual tresult seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual tresult tell(int64_t* pos) = 0;
};

class IComponent : public IPluginBase {
public:
    // MakeUid writes each word high byte first, so these bytes start E8 31 FF 31 and end with 02,
    // as the assertion at the end of the file checks.
    static constexpr Uid iid = MakeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    // Writes the 16-byte class id of the matching edit controller into classId; the host then
    // passes it to the factory's createInstance.
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32_t getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32_t index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32_t index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

// canProcessSampleSize takes kSample32 or kSample64 and answers kResultTrue or kResultFalse.
// getTailSamples answers kNoTail, kInfiniteTail or a count of samples.
class IAudioProcessor : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                       SpeakerArrangement* outputs, int32_t numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32_t index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;
};

class IPlugView;
class IComponentHandler;

// Parameter values cross this interface normalized to 0..1, and normalizedParamToPlain and
// plainParamToNormalized convert to and from the parameter's own units. setComponentState hands
// the controller the state the component saved, so both sides agree. createView with
// kEditorViewName answers the editor, or null when there is none.
class IEditController : public IPluginBase {
public:
    static constexpr Uid iid = MakeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(int32_t paramIndex, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
};

class IEditController2 : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
    virtual tresult setKnobMode(KnobMode mode) = 0;
    virtual tresult openHelp(TBool onlyCheck) = 0;
    virtual tresult openAboutBox(TBool onlyCheck) = 0;
};

class IUnitInfo : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
    virtual int32_t getUnitCount() = 0;
    virtual tresult getUnitInfo(int32_t unitIndex, UnitInfo& info) = 0;
    virtual int32_t getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32_t listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32_t programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32_t programIndex, FIDString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32_t programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                        String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32_t busIndex, int32_t channel,
                                 UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex, IBStream* data) = 0;
};

// Declares only its identifier, so a pointer to it can be passed along and matched but none of its
// slots can be called through this class; the same holds for IContextMenuTarget and
// IProcessContextRequirements.
class IAttributeList : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
};

class IMessage : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;
};

class IConnectionPoint : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
};

class IPlugFrame;

// On Linux the host checks kPlatformTypeX11EmbedWindowID with isPlatformTypeSupported, hands the
// view a frame through setFrame, and calls attached with the parent window's id in parent. removed
// detaches the view before it is released. checkSizeConstraint may change the rect in place to the
// nearest size the view accepts.
class IPlugView : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

class ITimerHandler : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
    virtual void onTimer() = 0;
};

class IEventHandler : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
    virtual void onFDIsSet(int fd) = 0;
};

// On Linux the plug-in reaches it by querying its IPlugFrame. Each registered handler is called
// back on the host's UI thread until it is unregistered: onFDIsSet when its descriptor has
// activity, and onTimer each period.
class IRunLoop : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
    virtual tresult registerEventHandler(IEventHandler* handler, int fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, uint64_t milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

class IHostApplication : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
    virtual tresult getName(String128 name) = 0;
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};

// Each user gesture on a parameter is bracketed as beginEdit, any number of performEdit calls,
// then endEdit, all with the same id. restartComponent takes an OR of RestartFlags bits that tells
// the host what to reload.
class IComponentHandler : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32_t flags) = 0;
};

// Offered by a host's component handler beside IComponentHandler; its slots up to the one the plug-in calls.
class IComponentHandler2 : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
    // Tells the host that the plug-in's state changed, so that the project needs saving.
    virtual tresult setDirty(TBool state) = 0;
};

class IContextMenuTarget : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D);
};

class IContextMenu : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D);
    virtual int32_t getItemCount() = 0;
    virtual tresult getItem(int32_t index, ContextMenuItem& item, IContextMenuTarget** target) = 0;
    virtual tresult addItem(const ContextMenuItem& item, IContextMenuTarget* target) = 0;
    virtual tresult removeItem(const ContextMenuItem& item, IContextMenuTarget* target) = 0;
    virtual tresult popup(UCoord x, UCoord y) = 0;
};

class IComponentHandler3 : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB);
    // The caller releases the menu.
    virtual IContextMenu* createContextMenu(IPlugView* plugView, const ParamID* paramID) = 0;
};

// Holds one parameter's changes over a process block as points ordered by sampleOffset; addPoint
// reports the index it used.
class IParamValueQueue : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    virtual ParamID getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    virtual tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
};

// Holds one IParamValueQueue per parameter for a block; addParameterData answers the existing
// queue for an id or a new one, and reports its index.
class IParameterChanges : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32_t getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) = 0;
};

// getEvent copies the event at an index below getEventCount into e; its type field picks which
// member of the union is valid.
class IEventList : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
    virtual int32_t getEventCount() = 0;
    virtual tresult getEvent(int32_t index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
};

class IProcessContextRequirements : public FUnknown {
public:
    static constexpr Uid iid = MakeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
};

// The fact sheet's worked example: IComponent's bytes on Linux.
static_assert(IComponent::iid.bytes[0] == static_cast<char>(0xE8) && IComponent::iid.bytes[3] == 0x31 &&
              IComponent::iid.bytes[15] == 0x02);

} // namespace vst3
