/*
 * Declares the VST 3 records and interface tables the test host exchanges with a plug-in, laid out
 * for Linux x86_64 and pinned by static_asserts. Interface and class identifiers are built at
 * compile time by ParseIid and passed as their bytes wherever a call takes a const char* id. Calls
 * go through the virtual tables of the abstract classes, so each class's declaration order is its
 * slot order. The trailing constants give bus directions, sample sizes, speaker arrangements and
 * ProcessContext flags.
 */
#pragma once
// The test host's own view of the VST 3 binary interface on Linux x86_64, written from the published facts
// independently of the plug-in's declarations, so that a mistake there is not mirrored here. Only what the
// host calls is named; every interface lists its slots in order up to the last one used.

#include <cstddef>
#include <cstdint>

namespace host {

using Result = int32_t;
// kOk is zero and kFalse is nonzero, so a yes-or-no answer must be compared with kOk rather than
// tested as a bool.
constexpr Result kNoInterface = -1, kOk = 0, kFalse = 1, kInvalidArgument = 2, kNotImplemented = 3;

// An identifier from its 32 hex digits, laid out as on Linux (the digits' bytes in order).
struct Iid {
    char bytes[16];
};
// Gives 0 to 15 for one digit; upper- and lower-case letters agree, so 'C' and 'c' both give 12.
constexpr int HexValue(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c - 'a' + 10;
}
// The array size 33 admits only a 32-digit literal plus its terminator, so a string of any other
// length fails to compile. Byte i takes digits 2i and 2i+1, high digit first: "7A" gives 7 × 16 +
// 10 = 122, and "C0" gives 192, which char keeps as the same bit pattern.
constexpr Iid ParseIid(const char (&hex)[33]) {
    Iid id{};
    for (int i = 0; i < 16; ++i)
        id.bytes[i] = static_cast<char>(HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]));
    return id;
}

constexpr Iid kFUnknown = ParseIid("0000000000000000C000000000000046");
constexpr Iid kPluginBase = ParseIid("22888DDB156E45AE8358B34808190625");
constexpr Iid kPluginFactory = ParseIid("7A4D811C52114A1FAED9D2EE0B43BF9F");
constexpr Iid kPluginFactory2 = ParseIid("0007B650F24B4C0BA464EDB9F00B2ABB");
constexpr Iid kPluginFactory3 = ParseIid("4555A2ABC1234E579B12291036878931");
constexpr Iid kComponent = ParseIid("E831FF31F2D54301928EBBEE25697802");
constexpr Iid kAudioProcessor = ParseIid("42043F99B7DA453CA569E79D9AAEC33D");
constexpr Iid kEditController = ParseIid("DCD7BBE37742448DA874AACC979C759E");
constexpr Iid kEditController2 = ParseIid("7F4EFE59F3204967AC27A3AEAFB63038");
constexpr Iid kUnitInfo = ParseIid("3D4BD6B5913A4FD2A886E768A5EB92C1");
constexpr Iid kConnectionPoint = ParseIid("70A4156F6E6E4026989148BFAA60D8D1");
constexpr Iid kPlugView = ParseIid("5BC32507D06049EAA6151B522B755B29");
constexpr Iid kPlugFrame = ParseIid("367FAF01AFA946938D4DA2A0ED0882A3");
constexpr Iid kRunLoop = ParseIid("18C3536697764F1A9C5B83857A871389");
constexpr Iid kTimerHandler = ParseIid("10BDD94F41424774821FAD8FECA72CA9");
constexpr Iid kEventHandler = ParseIid("561E65C913A0496F813A2C35654D7983");
constexpr Iid kHostApplication = ParseIid("58E595CCDB2D49698B6AAF8C36A664E5");
constexpr Iid kComponentHandler = ParseIid("93A0BEA30BD045DB8E890B0CC1E46AC6");
constexpr Iid kComponentHandler2 = ParseIid("F040B4B3A36045ECABCDC045B4D5A2CC");
constexpr Iid kStream = ParseIid("C3BF6EA2309947529B6BF9901EE33E9B");
constexpr Iid kParameterChanges = ParseIid("A47796630BB64A56B44384A8466FEB9D");
constexpr Iid kParamValueQueue = ParseIid("01263A18ED074F6F98C9D3564686F9BA");
constexpr Iid kEventList = ParseIid("3A2C4214346349FEB2C4F397B9695A44");
constexpr Iid kMeterClass = ParseIid("F2AEE70D00DE4F4E6B7A714377766D43");

// Records, with their Linux x86_64 sizes and offsets.
struct FactoryInfo {
    // 64 + 256 + 128 = 448 bytes of text put flags at 448, for a size of 452.
    char vendor[64], url[256], email[128];
    int32_t flags;
};
struct ClassInfo {
    char cid[16];
    int32_t cardinality;
    char category[32], name[64];
};
// Starts with ClassInfo's layout, where name ends at 52 + 64 = 116, so classFlags lands at 116.
// subCategories runs to 248, and the three 64-byte strings start at 248, 312 and 376, ending at
// 440.
struct ClassInfo2 {
    char cid[16];
    int32_t cardinality;
    char category[32], name[64];
    uint32_t classFlags;
    char subCategories[128], vendor[64], version[64], sdkVersion[64];
};
// Same order as ClassInfo2, but each char16_t string of 64 units takes 128 bytes. name runs 52 to
// 180, classFlags sits at 180, subCategories runs 184 to 312, and vendor, version and sdkVersion
// start at 312, 440 and 568.
struct ClassInfoW {
    char cid[16];
    int32_t cardinality;
    char category[32];
    char16_t name[64];
    uint32_t classFlags;
    char subCategories[128];
    char16_t vendor[64], version[64], sdkVersion[64];
};
// 12 bytes of int32 plus 256 bytes of name put busType at 268 and flags at 272.
struct BusInfo {
    int32_t mediaType, direction, channelCount;
    char16_t name[128];
    int32_t busType;
    uint32_t flags;
};
// id plus three 256-byte titles reach 772 for stepCount. 776 is already 8-aligned, so the double
// needs no padding, and flags at 788 ends the record at 792.
struct ParameterInfo {
    uint32_t id;
    char16_t title[128], shortTitle[128], units[128];
    int32_t stepCount;
    double defaultNormalizedValue;
    int32_t unitId, flags;
};
struct ProcessSetup {
    int32_t processMode, symbolicSampleSize, maxSamplesPerBlock;
    double sampleRate;
};
struct AudioBusBuffers {
    int32_t numChannels;
    uint64_t silenceFlags;
    void** channelBuffers; // float** or double** by the sample size
};
class ParameterChanges;
class EventList;
// state is padded to 8 for sampleRate. Three int64 and five doubles bring tempo to 72, and the
// seven int32 after it span 80 to 108. Double alignment then pads the size to 112.
struct ProcessContext {
    uint32_t state;
    double sampleRate;
    int64_t projectTimeSamples, systemTime, continousTimeSamples;
    double projectTimeMusic, barPositionMusic, cycleStartMusic, cycleEndMusic, tempo;
    int32_t timeSigNumerator, timeSigDenominator;
    int32_t chord;
    int32_t smpteOffsetSubframes;
    uint32_t framesPerSecond, frameRateFlags;
    int32_t samplesToNextClock;
};
// Five int32 end at 20 and pad to 24, where seven pointers begin 8 bytes apart:
// inputParameterChanges at 40 and processContext at 72. numInputs and numOutputs give the lengths
// of the inputs and outputs arrays.
struct ProcessData {
    int32_t processMode, symbolicSampleSize, numSamples, numInputs, numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    ParameterChanges* inputParameterChanges;
    ParameterChanges* outputParameterChanges;
    EventList* inputEvents;
    EventList* outputEvents;
    ProcessContext* processContext;
};
// Edges in left, top, right, bottom order, unlike the VST 2 Rect's top, left, bottom, right.
struct ViewRect {
    int32_t left, top, right, bottom;
};
// 8 bytes of ids, a 256-byte name and programListId give 268; ProgramListInfo is likewise 4 + 256
// + 4 = 264.
struct UnitInfo {
    int32_t id, parentUnitId;
    char16_t name[128];
    int32_t programListId;
};
struct ProgramListInfo {
    int32_t id;
    char16_t name[128];
    int32_t programCount;
};

static_assert(sizeof(FactoryInfo) == 452 && offsetof(FactoryInfo, flags) == 448);
static_assert(sizeof(ClassInfo) == 116 && offsetof(ClassInfo, name) == 52);
static_assert(sizeof(ClassInfo2) == 440 && offsetof(ClassInfo2, classFlags) == 116 &&
              offsetof(ClassInfo2, vendor) == 248 && offsetof(ClassInfo2, sdkVersion) == 376);
static_assert(sizeof(ClassInfoW) == 696 && offsetof(ClassInfoW, classFlags) == 180 &&
              offsetof(ClassInfoW, vendor) == 312 && offsetof(ClassInfoW, sdkVersion) == 568);
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, busType) == 268);
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, channelBuffers) == 16);
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, timeSigDenominator) == 84 &&
              offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, processContext) == 72);
static_assert(sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264);

// Interfaces: slots in the published order.
class Unknown {
public:
    // Every interface here derives from this one, so these fill slots 0 to 2 and each class's own
    // methods start at slot 3 or later.
    virtual Result queryInterface(const char* iid, void** obj) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};

class PluginFactory : public Unknown {
public:
    virtual Result getFactoryInfo(FactoryInfo*) = 0;
    virtual int32_t countClasses() = 0;
    virtual Result getClassInfo(int32_t, ClassInfo*) = 0;
    virtual Result createInstance(const char* cid, const char* iid, void** obj) = 0;
    // Slot 7. It and slots 8 and 9 belong to the later factory interfaces, so they are called only
    // on a pointer obtained by queryInterface with kPluginFactory2 or kPluginFactory3.
    virtual Result getClassInfo2(int32_t, ClassInfo2*) = 0;       // IPluginFactory2
    virtual Result getClassInfoUnicode(int32_t, ClassInfoW*) = 0; // IPluginFactory3
    virtual Result setHostContext(Unknown*) = 0;
};

class Stream : public Unknown {
public:
    virtual Result read(void* buffer, int32_t bytes, int32_t* done) = 0;
    virtual Result write(void* buffer, int32_t bytes, int32_t* done) = 0;
    virtual Result seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual Result tell(int64_t* pos) = 0;
};

class PluginBase : public Unknown {
public:
    virtual Result initialize(Unknown* context) = 0;
    virtual Result terminate() = 0;
};

class Component : public PluginBase {
public:
    // Through PluginBase, initialize and terminate take slots 3 and 4, so this is slot 5; cid
    // points at 16 bytes for the plug-in to fill.
    virtual Result getControllerClassId(char* cid) = 0;
    virtual Result setIoMode(int32_t) = 0;
    virtual int32_t getBusCount(int32_t type, int32_t dir) = 0;
    // References travel as pointers in this ABI, so BusInfo& occupies the slot as a BusInfo*
    // would.
    virtual Result getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo& info) = 0;
    virtual Result getRoutingInfo(void* in, void* out) = 0;
    virtual Result activateBus(int32_t type, int32_t dir, int32_t index, uint8_t state) = 0;
    virtual Result setActive(uint8_t) = 0;
    virtual Result setState(Stream*) = 0;
    virtual Result getState(Stream*) = 0;
};

class AudioProcessor : public Unknown {
public:
    virtual Result setBusArrangements(uint64_t* ins, int32_t numIns, uint64_t* outs, int32_t numOuts) = 0;
    virtual Result getBusArrangement(int32_t dir, int32_t index, uint64_t& arrangement) = 0;
    virtual Result canProcessSampleSize(int32_t) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual Result setupProcessing(ProcessSetup&) = 0;
    virtual Result setProcessing(uint8_t) = 0;
    virtual Result process(ProcessData&) = 0;
    virtual uint32_t getTailSamples() = 0;
};

class PlugView;
class ComponentHandler;

class EditController : public PluginBase {
public:
    virtual Result setComponentState(Stream*) = 0;
    virtual Result setState(Stream*) = 0;
    virtual Result getState(Stream*) = 0;
    virtual int32_t getParameterCount() = 0;
    virtual Result getParameterInfo(int32_t, ParameterInfo&) = 0;
    virtual Result getParamStringByValue(uint32_t id, double normalized, char16_t* text) = 0;
    virtual Result getParamValueByString(uint32_t id, char16_t* text, double& normalized) = 0;
    virtual double normalizedParamToPlain(uint32_t id, double normalized) = 0;
    virtual double plainParamToNormalized(uint32_t id, double plain) = 0;
    virtual double getParamNormalized(uint32_t id) = 0;
    virtual Result setParamNormalized(uint32_t id, double value) = 0;
    virtual Result setComponentHandler(ComponentHandler*) = 0;
    // Slot 17: three from Unknown, two from PluginBase, then twelve of this class before it.
    virtual PlugView* createView(const char* name) = 0;
};

class EditController2 : public Unknown {
public:
    // These derive straight from Unknown, so their slots start at 3. They are reached by
    // queryInterface with their own ids, not by casting an EditController.
    virtual Result setKnobMode(int32_t) = 0;
    virtual Result openHelp(uint8_t) = 0;
    virtual Result openAboutBox(uint8_t) = 0;
};

class UnitInfoApi : public Unknown {
public:
    virtual int32_t getUnitCount() = 0;
    virtual Result getUnitInfo(int32_t index, UnitInfo&) = 0;
    virtual int32_t getProgramListCount() = 0;
    virtual Result getProgramListInfo(int32_t index, ProgramListInfo&) = 0;
    virtual Result getProgramName(int32_t list, int32_t index, char16_t* name) = 0;
};

class ConnectionPoint : public Unknown {
public:
    virtual Result connect(ConnectionPoint*) = 0;
    virtual Result disconnect(ConnectionPoint*) = 0;
    virtual Result notify(Unknown* message) = 0;
};

class PlugFrame;

class PlugView : public Unknown {
public:
    virtual Result isPlatformTypeSupported(const char* type) = 0;
    virtual Result attached(void* parent, const char* type) = 0;
    virtual Result removed() = 0;
    virtual Result onWheel(float) = 0;
    virtual Result onKeyDown(char16_t, int16_t, int16_t) = 0;
    virtual Result onKeyUp(char16_t, int16_t, int16_t) = 0;
    virtual Result getSize(ViewRect*) = 0;
    virtual Result onSize(ViewRect*) = 0;
    virtual Result onFocus(uint8_t) = 0;
    virtual Result setFrame(PlugFrame*) = 0;
    virtual Result canResize() = 0;
    virtual Result checkSizeConstraint(ViewRect*) = 0;
};

class PlugFrame : public Unknown {
public:
    virtual Result resizeView(PlugView* view, ViewRect* size) = 0;
};

class TimerHandler : public Unknown {
public:
    virtual void onTimer() = 0;
};

class EventHandler : public Unknown {
public:
    virtual void onFDIsSet(int fd) = 0;
};

class RunLoop : public Unknown {
public:
    virtual Result registerEventHandler(EventHandler*, int fd) = 0;
    virtual Result unregisterEventHandler(EventHandler*) = 0;
    virtual Result registerTimer(TimerHandler*, uint64_t ms) = 0;
    virtual Result unregisterTimer(TimerHandler*) = 0;
};

class HostApplication : public Unknown {
public:
    virtual Result getName(char16_t* name) = 0;
    virtual Result createInstance(char* cid, char* iid, void** obj) = 0;
};

class ComponentHandler : public Unknown {
public:
    virtual Result beginEdit(uint32_t id) = 0;
    virtual Result performEdit(uint32_t id, double value) = 0;
    virtual Result endEdit(uint32_t id) = 0;
    virtual Result restartComponent(int32_t flags) = 0;
};

class ComponentHandler2 : public Unknown {
public:
    virtual Result setDirty(uint8_t state) = 0;
};

class ParamValueQueue : public Unknown {
public:
    virtual uint32_t getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    virtual Result getPoint(int32_t index, int32_t& offset, double& value) = 0;
    virtual Result addPoint(int32_t offset, double value, int32_t& index) = 0;
};

class ParameterChanges : public Unknown {
public:
    virtual int32_t getParameterCount() = 0;
    virtual ParamValueQueue* getParameterData(int32_t index) = 0;
    // Returns the queue for id and writes its position to index; the const reference goes across
    // as a pointer.
    virtual ParamValueQueue* addParameterData(const uint32_t& id, int32_t& index) = 0;
};

// Constants the tests use.
constexpr int32_t kAudio = 0, kEvent = 1, kIn = 0, kOut = 1, kMainBus = 0;
constexpr int32_t kSample32 = 0, kSample64 = 1, kOfflineMode = 2;
constexpr uint64_t kMono = 0x80000, kStereo = 0x3, k50 = 0x37, k51 = 0x3F;
// Bits of ProcessContext::state. For example, kPlaying | kTempoValid = 2 + 1024 = 1026 marks a
// playing transport with a valid tempo.
constexpr uint32_t kPlaying = 1 << 1, kCycleActive = 1 << 2, kProjectTimeMusicValid = 1 << 9,
                   kTempoValid = 1 << 10, kBarPositionValid = 1 << 11, kCycleValid = 1 << 12,
                   kTimeSigValid = 1 << 13;
constexpr uint32_t kPresetId = 0x70727374, kBypassId = 0x62706173;

} // namespace host
