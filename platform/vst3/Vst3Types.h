#pragma once
// Basic types, result codes, identifiers and constants of the VST 3 binary interface on Linux x86_64, written
// from its published facts. Linux layout throughout: identifiers are the four words big-endian, result codes
// are the Linux values, text is 16-bit char16_t.

#include <cstdint>
#include <cstring>

namespace vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using TChar = char16;
using String128 = char16[128];
using FIDString = const char*;
using TUID = char[16];
using ParamID = uint32_t;
using ParamValue = double;
using UCoord = int32_t;
using SpeakerArrangement = uint64_t;
using TSamples = int64_t;
using TQuarterNotes = double;
using UnitID = int32_t;
using ProgramListID = int32_t;
using MediaType = int32_t;
using BusDirection = int32_t;
using BusType = int32_t;
using IoMode = int32_t;
using KnobMode = int32_t;

static_assert(sizeof(char16) == 2 && sizeof(String128) == 256);

// Result codes (Linux values).
constexpr tresult kNoInterface = -1;
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;

// An interface or class identifier, as its 16 bytes in Linux order.
struct Uid {
    char bytes[16];

    bool Matches(const char* other) const { return other && std::memcmp(bytes, other, 16) == 0; }
};

// The identifier written as four 32-bit words: on Linux each word's bytes big-endian, in sequence.
constexpr Uid MakeUid(uint32_t w1, uint32_t w2, uint32_t w3, uint32_t w4) {
    Uid uid{};
    const uint32_t words[4] = {w1, w2, w3, w4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            uid.bytes[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFF);
    return uid;
}

// Media types, bus directions and types, bus flags, I/O modes.
constexpr MediaType kAudio = 0;
constexpr MediaType kEvent = 1;
constexpr BusDirection kInput = 0;
constexpr BusDirection kOutput = 1;
constexpr BusType kMain = 0;
constexpr BusType kAux = 1;
constexpr uint32_t kDefaultActive = 1;
constexpr uint32_t kIsControlVoltage = 2;
constexpr IoMode kSimple = 0;
constexpr IoMode kAdvanced = 1;
constexpr IoMode kOfflineProcessing = 2;

// Sample sizes, process modes, tails.
constexpr int32_t kSample32 = 0;
constexpr int32_t kSample64 = 1;
constexpr int32_t kRealtime = 0;
constexpr int32_t kPrefetch = 1;
constexpr int32_t kOffline = 2;
constexpr uint32_t kNoTail = 0;
constexpr uint32_t kInfiniteTail = 0xFFFFFFFF;

// Process context state and validity bits.
enum ProcessContextBits : uint32_t {
    kPlaying = 1u << 1,
    kCycleActive = 1u << 2,
    kRecording = 1u << 3,
    kSystemTimeValid = 1u << 8,
    kProjectTimeMusicValid = 1u << 9,
    kTempoValid = 1u << 10,
    kBarPositionValid = 1u << 11,
    kCycleValid = 1u << 12,
    kTimeSigValid = 1u << 13,
    kSmpteValid = 1u << 14,
    kClockValid = 1u << 15,
    kContTimeValid = 1u << 17,
    kChordValid = 1u << 18,
};

// Parameter flags and ids.
enum ParameterFlags : int32_t {
    kCanAutomate = 1,
    kIsReadOnly = 2,
    kIsWrapAround = 4,
    kIsList = 8,
    kIsHidden = 16,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
};
constexpr ParamID kNoParamId = 0xFFFFFFFF;

// Restart flags.
enum RestartFlags : int32_t {
    kReloadComponent = 1,
    kIoChanged = 2,
    kParamValuesChanged = 4,
    kLatencyChanged = 8,
    kParamTitlesChanged = 16,
    kMidiCCAssignmentChanged = 32,
};

// Knob modes; units.
constexpr KnobMode kCircularMode = 0;
constexpr KnobMode kRelativCircularMode = 1;
constexpr KnobMode kLinearMode = 2;
constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;

// Factory and class flags.
constexpr int32_t kFactoryNoFlags = 0;
constexpr int32_t kFactoryClassesDiscardable = 1;
constexpr int32_t kFactoryComponentNonDiscardable = 8;
constexpr int32_t kFactoryUnicode = 16;
constexpr int32_t kManyInstances = 0x7FFFFFFF;
constexpr uint32_t kDistributable = 1;
constexpr uint32_t kSimpleModeSupported = 2;
constexpr const char* kVstAudioEffectClass = "Audio Module Class";
constexpr const char* kEditorViewName = "editor";

// Speakers and arrangements.
constexpr SpeakerArrangement kSpeakerL = 1 << 0;
constexpr SpeakerArrangement kSpeakerR = 1 << 1;
constexpr SpeakerArrangement kSpeakerC = 1 << 2;
constexpr SpeakerArrangement kSpeakerLfe = 1 << 3;
constexpr SpeakerArrangement kSpeakerLs = 1 << 4;
constexpr SpeakerArrangement kSpeakerRs = 1 << 5;
constexpr SpeakerArrangement kSpeakerCs = 1 << 8;
constexpr SpeakerArrangement kSpeakerM = 1 << 19;
constexpr SpeakerArrangement kEmpty = 0;
constexpr SpeakerArrangement kMono = 0x80000;
constexpr SpeakerArrangement kStereo = 0x3;
constexpr SpeakerArrangement k30Music = 0x103;
constexpr SpeakerArrangement kAmbi1stOrder = 0xF00000;
constexpr SpeakerArrangement k50 = 0x37;
constexpr SpeakerArrangement k51 = 0x3F;

// Platform types of a view's parent.
constexpr const char* kPlatformTypeHWND = "HWND";
constexpr const char* kPlatformTypeNSView = "NSView";
constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// Stream seek modes.
constexpr int32_t kIBSeekSet = 0;
constexpr int32_t kIBSeekCur = 1;
constexpr int32_t kIBSeekEnd = 2;

} // namespace vst3
