/*
 * Lays out the plain records that the interfaces' methods fill or read through pointers and
 * references, each field in the order and width of the VST 3 binary interface, so that a plug-in
 * and a host built apart see the same bytes. Text fields are fixed arrays with no separate length:
 * char for byte text, and String128 or char16 for 16-bit text. The static assertions after the
 * records pin each size and offset, so a changed type or field order stops the build instead of
 * shifting data.
 */
#pragma once
// Records of the VST 3 binary interface on Linux x86_64 (natural alignment), with the sizes and offsets the
// published facts give checked at compile time.

#include "platform/vst3/Vst3Types.h"

#include <cstddef>

namespace vst3 {

// Declared rather than included, because Vst3Interfaces.h includes this file; ProcessData only
// holds pointers to these, which need no full class.
class IParameterChanges;
class IEventList;

struct PFactoryInfo {
    char vendor[64];
    char url[256];
    char email[128];
    int32_t flags;
};

// cardinality is kManyInstances for a class with no instance limit, and category holds a name such
// as kVstAudioEffectClass. The 16-byte cid at offset 0 puts cardinality at 16 and category at 20,
// so name spans 52 to 52 + 64 = 116, the asserted size.
struct PClassInfo {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
};

struct PClassInfo2 {
    TUID cid;
    int32_t cardinality;
    char category[32];
    char name[64];
    uint32_t classFlags;
    char subCategories[128];
    char vendor[64];
    char version[64];
    char sdkVersion[64];
};

struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char category[32];
    // The 16-bit name takes 128 bytes, so classFlags sits at 52 + 128 = 180 rather than at
    // PClassInfo2's 116.
    char16 name[64];
    uint32_t classFlags;
    char subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32_t channelCount;
    String128 name;
    BusType busType;
    uint32_t flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32_t busIndex;
    int32_t channel;
};

struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32_t stepCount;
    // units ends at 516 + 256 = 772 and stepCount fills 772 to 776, so the double lands on an
    // 8-aligned 776 with no gap. The record ends at 792, already a multiple of its 8-byte
    // alignment.
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32_t flags;
};

struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    double sampleRate;
};

struct AudioBusBuffers {
    int32_t numChannels;
    // One bit per channel, bit 0 for the first; a set bit marks that channel's buffer as silent.
    // The 4 bytes after numChannels are padding, so this field starts at 8.
    uint64_t silenceFlags;
    // ProcessData's symbolicSampleSize chooses the member that holds the buffers: channelBuffers32
    // for kSample32, channelBuffers64 for kSample64.
    union {
        float** channelBuffers32;
        double** channelBuffers64;
    };
};

struct Chord {
    uint8_t keyNote;
    uint8_t rootNote;
    int16_t chordMask;
};

struct FrameRate {
    uint32_t framesPerSecond;
    uint32_t flags;
};

struct ProcessContext {
    // An OR of ProcessContextBits: the playing, cycle and recording states, plus a valid bit for
    // each optional field the host filled. A field whose bit is clear is not to be read.
    uint32_t state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64_t systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    Chord chord;
    int32_t smpteOffsetSubframes;
    FrameRate frameRate;
    // The fields end at 108; the doubles give the record 8-byte alignment, so its size pads to
    // 112.
    int32_t samplesToNextClock;
};

struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    // The five int32 fields end at 20, so this 8-byte pointer is padded to 24.
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

// velocity sits at 8, after the 2 + 2 bytes of channel and pitch and the 4 of tuning. NoteOffEvent
// places velocity right after pitch, so the two orders differ and each kind must be read through
// its own member.
struct NoteOnEvent {
    int16_t channel;
    int16_t pitch;
    float tuning;
    float velocity;
    int32_t length;
    int32_t noteId;
};

struct NoteOffEvent {
    int16_t channel;
    int16_t pitch;
    float velocity;
    int32_t noteId;
    float tuning;
};

struct Event {
    enum EventTypes : uint16_t { kNoteOnEvent = 0, kNoteOffEvent = 1 };

    int32_t busIndex;
    int32_t sampleOffset;
    TQuarterNotes ppqPosition;
    uint16_t flags;
    // Holds one of EventTypes, naming the union member that the reader may use.
    uint16_t type;
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        char payload[24];
        int64_t alignment; // other event kinds hold 8-byte fields, so the union sits at offset 24
    };
};

struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct UnitInfo {
    UnitID id;
    // kNoParentUnitId for the root unit (kRootUnitId); programListId is kNoProgramListId when the
    // unit has no program list.
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32_t programCount;
};

struct ContextMenuItem {
    String128 name;
    int32_t tag;
    int32_t flags;
};

static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, url) == 64 &&
              offsetof(PFactoryInfo, email) == 320 && offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, cardinality) == 16 &&
              offsetof(PClassInfo, category) == 20 && offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
              offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
              offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, name) == 52 &&
              offsetof(PClassInfoW, classFlags) == 180 && offsetof(PClassInfoW, subCategories) == 184 &&
              offsetof(PClassInfoW, vendor) == 312 && offsetof(PClassInfoW, version) == 440 &&
              offsetof(PClassInfoW, sdkVersion) == 568);
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, channelCount) == 8 &&
              offsetof(BusInfo, name) == 12 && offsetof(BusInfo, busType) == 268 &&
              offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12);
static_assert(sizeof(ParameterInfo) == 792 && alignof(ParameterInfo) == 8 &&
              offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260 &&
              offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, maxSamplesPerBlock) == 8 &&
              offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, numOutputs) == 16 &&
              offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32 &&
              offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, outputParameterChanges) == 48 &&
              offsetof(ProcessData, inputEvents) == 56 && offsetof(ProcessData, outputEvents) == 64 &&
              offsetof(ProcessData, processContext) == 72);
static_assert(
    sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
    offsetof(ProcessContext, projectTimeSamples) == 16 && offsetof(ProcessContext, systemTime) == 24 &&
    offsetof(ProcessContext, continousTimeSamples) == 32 &&
    offsetof(ProcessContext, projectTimeMusic) == 40 && offsetof(ProcessContext, barPositionMusic) == 48 &&
    offsetof(ProcessContext, cycleStartMusic) == 56 && offsetof(ProcessContext, cycleEndMusic) == 64 &&
    offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, timeSigNumerator) == 80 &&
    offsetof(ProcessContext, timeSigDenominator) == 84 && offsetof(ProcessContext, chord) == 88 &&
    offsetof(ProcessContext, smpteOffsetSubframes) == 92 && offsetof(ProcessContext, frameRate) == 96 &&
    offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(sizeof(Event) == 48 && alignof(Event) == 8 && offsetof(Event, ppqPosition) == 8 &&
              offsetof(Event, flags) == 16 && offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24);
static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16 &&
              offsetof(NoteOnEvent, velocity) == 8 && offsetof(NoteOffEvent, velocity) == 4);
static_assert(sizeof(ViewRect) == 16);
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8 &&
              offsetof(UnitInfo, programListId) == 264);
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, programCount) == 260);
static_assert(sizeof(ContextMenuItem) == 264);

} // namespace vst3
