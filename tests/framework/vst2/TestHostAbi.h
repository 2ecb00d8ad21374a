/*
 * Declares, with static_asserts on sizes and offsets, the VST 2.4 records and two opcode sets that
 * TestHost.h uses. Host::Dispatch sends the first set through Effect::dispatcher. The plug-in
 * sends the second set back through the HostCallback its entry point received.
 */
#pragma once
// The test host's own view of the VST 2.4 binary interface on Linux x86_64: only what it uses, written from
// the published facts, independent of the plug-in's declarations.

#include <cstddef>
#include <cstdint>

namespace testhost {

struct Effect;
using HostCallback = intptr_t (*)(Effect*, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                  float opt);
using Dispatcher = intptr_t (*)(Effect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
using ProcessFloat = void (*)(Effect*, float** inputs, float** outputs, int32_t frames);
using ProcessDouble = void (*)(Effect*, double** inputs, double** outputs, int32_t frames);
using SetParameter = void (*)(Effect*, int32_t index, float value);
using GetParameter = float (*)(Effect*, int32_t index);
using EntryPoint = Effect* (*)(HostCallback);

// Pointers are 8 bytes and 8-aligned, so magic is padded to 8 and flags ends the five int32 at 56.
// ioRatio ends at 96, where object starts. After user (104), uniqueID and version, the two process
// pointers sit at 120 and 128, and future runs from 136 to 192.
struct Effect {
    int32_t magic;
    Dispatcher dispatcher;
    ProcessFloat process;
    SetParameter setParameter;
    GetParameter getParameter;
    int32_t numPrograms, numParams, numInputs, numOutputs, flags;
    intptr_t resvd1, resvd2;
    int32_t initialDelay, realQualities, offQualities;
    float ioRatio;
    void* object;
    // Host stores itself here after the entry point returns, and Host::Callback reads it back to
    // find the host it answers.
    void* user;
    int32_t uniqueID, version;
    ProcessFloat processReplacing;
    ProcessDouble processDoubleReplacing;
    char future[56];
};
static_assert(sizeof(Effect) == 192 && offsetof(Effect, flags) == 56 && offsetof(Effect, object) == 96);
static_assert(offsetof(Effect, user) == 104 && offsetof(Effect, processDoubleReplacing) == 128);

struct Rect {
    int16_t top, left, bottom, right;
};

struct TimeInfo {
    double samplePos, sampleRate, nanoSeconds, ppqPos, tempo, barStartPos, cycleStartPos, cycleEndPos;
    int32_t timeSigNumerator, timeSigDenominator, smpteOffset, smpteFrameRate, samplesToNextClock, flags;
};
// Eight doubles take 64 bytes and flags is the sixth int32 after them, at 64 + 5 × 4 = 84, for a
// size of 88.
static_assert(sizeof(TimeInfo) == 88 && offsetof(TimeInfo, flags) == 84);

struct MidiEvent {
    int32_t type, byteSize, deltaFrames, flags, noteLength, noteOffset;
    char midiData[4];
    char detune, noteOffVelocity, reserved1, reserved2;
};
static_assert(sizeof(MidiEvent) == 32);

struct Events {
    int32_t numEvents;
    intptr_t reserved;
    // reserved is padded to 8, so events starts at 16; Host::Callback reads numEvents entries from
    // it.
    void* events[2];
};
static_assert(offsetof(Events, events) == 16);

struct PinProperties {
    char label[64];
    int32_t flags, arrangementType;
    char shortLabel[8];
    char future[48];
};
static_assert(sizeof(PinProperties) == 128);

struct SpeakerArrangement {
    int32_t type, numChannels;
    char speakers[8][112];
};
static_assert(sizeof(SpeakerArrangement) == 904);

// Opcodes the test host sends.
enum : int32_t {
    kOpen = 0,
    kClose = 1,
    kSetProgram = 2,
    kGetProgram = 3,
    kSetProgramName = 4,
    kGetProgramName = 5,
    kGetParamLabel = 6,
    kGetParamDisplay = 7,
    kGetParamName = 8,
    kSetSampleRate = 10,
    kSetBlockSize = 11,
    kMainsChanged = 12,
    kEditGetRect = 13,
    kEditOpen = 14,
    kEditClose = 15,
    kEditIdle = 19,
    kIdentify = 22,
    // index 0 is the bank and 1 the program; ptr receives a pointer to the plug-in's bytes, and
    // the return value is their count.
    kGetChunk = 23,
    kSetChunk = 24,
    kProcessEvents = 25,
    kCanBeAutomated = 26,
    kString2Parameter = 27,
    kGetProgramNameIndexed = 29,
    kGetInputProperties = 33,
    kGetOutputProperties = 34,
    kGetPlugCategory = 35,
    kProcessVarIo = 41,
    kSetSpeakerArrangement = 42,
    kSetBypass = 44,
    kGetEffectName = 45,
    kGetVendorString = 47,
    kGetProductString = 48,
    kGetVendorVersion = 49,
    kVendorSpecific = 50,
    kCanDo = 51,
    kGetTailSize = 52,
    kIdle = 53,
    kGetVstVersion = 58,
    kGetMidiKeyName = 66,
    kGetSpeakerArrangement = 69,
    kStartProcess = 71,
    kStopProcess = 72,
    kSetProcessPrecision = 77,
};
// Host opcodes the plug-in calls.
enum : int32_t {
    kHostAutomate = 0,
    // Host::Callback answers this before it reads user, since the plug-in may ask during the entry
    // call, before Host has set user.
    kHostVersion = 1,
    kHostWantMidi = 6,
    kHostGetTime = 7,
    kHostProcessEvents = 8,
    kHostSizeWindow = 15,
    kHostProcessLevel = 23,
    kHostProductString = 33,
    kHostVendorVersion = 34,
    kHostBeginEdit = 43,
    kHostEndEdit = 44,
};

} // namespace testhost
