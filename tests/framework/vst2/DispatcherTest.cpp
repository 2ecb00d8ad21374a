// Every opcode with its answer and text, text limits, parameters, MIDI and the editor.
#include "TestHost.h"

#include <clocale>
#include <cmath>
#include <limits>

using namespace testhost;

namespace {

// Each test gets its own library and host, opened and resumed with the host's default settings.
// SetUp stops the test at once when the library yields no effect, so no later dispatch goes
// through a null effect.
struct HostFixture : ::testing::Test {
    Library library;
    Host host{library};
    void SetUp() override {
        ASSERT_NE(host.effect, nullptr);
        host.OpenAndResume();
    }
};

// One row of the opcode table: the dispatch arguments, the answer the dispatcher must return, and,
// where given, the text it must leave in the buffer. A row with textBuffer false passes a null
// ptr, so opcodes that write text must answer without writing.
struct OpcodeCase {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    bool textBuffer; // ptr is a zeroed 256-byte buffer, else null
    intptr_t answer;
    const char* text; // expected text in the buffer, or null
};

// All rows run on one instance, so a row that changes state, such as kSetProgram or kSetBypass, is
// seen by every row after it.
TEST_F(HostFixture, EveryOpcodeAnswers) {
    const OpcodeCase cases[] = {
        {kSetProgram, 0, 0, false, 0, nullptr},
        {kSetProgram, 0, 7, false, 0, nullptr}, // no such program: ignored
        {kSetProgram, 0, intptr_t{1} << 33, false, 0, nullptr},
        {kGetProgram, 0, 0, false, 0, nullptr},
        {kGetProgramName, 0, 0, true, 0, "Empty"},
        {kGetParamLabel, 0, 0, true, 0, "LUFS"},
        {kGetParamLabel, 1, 0, true, 0, ""}, // a display text has no unit
        {kGetParamDisplay, 0, 0, true, 0, "-23.0"},
        {kGetParamDisplay, 1, 0, true, 0, "Slow"},
        {kGetParamDisplay, 2, 0, true, 0, "off"},
        {kGetParamDisplay, 3, 0, true, 0, "0"},
        {kGetParamName, 0, 0, true, 0, "Target"},
        {kGetParamName, 2, 0, true, 0, "Hold"},
        {kGetParamName, 9, 0, true, 0, ""},
        {kGetParamDisplay, -1, 0, true, 0, ""},
        {kEditGetRect, 0, 0, false, 0, nullptr}, // no ptr
        {kEditIdle, 0, 0, false, 0, nullptr},
        {kIdentify, 0, 0, false, 0x4E764566, nullptr},
        {kGetChunk, 0, 0, false, 0, nullptr}, // no ptr
        {kSetChunk, 0, 4, false, 0, nullptr}, // no ptr
        {kProcessEvents, 0, 0, false, 0, nullptr},
        {kCanBeAutomated, 0, 0, false, 1, nullptr},
        {kCanBeAutomated, 99, 0, false, 1, nullptr},
        {kString2Parameter, 9, 0, false, 0, nullptr},
        {kString2Parameter, 0, 0, false, 1, nullptr}, // null text
        {kGetProgramNameIndexed, 0, 0, true, 1, "Empty"},
        {kGetProgramNameIndexed, 1, 0, true, 0, ""},
        {kGetProgramNameIndexed, 0, 0, false, 0, nullptr},
        {kGetInputProperties, 0, 0, false, 0, nullptr},
        {kGetPlugCategory, 0, 0, false, 1, nullptr},
        {kProcessVarIo, 0, 0, false, 0, nullptr},
        {kSetSpeakerArrangement, 0, 0, false, 1, nullptr},
        {kSetBypass, 0, 1, false, 0, nullptr},
        {kGetEffectName, 0, 0, true, 1, "Corvane Stand-in Effect"},
        {kGetEffectName, 0, 0, false, 0, nullptr},
        {kGetVendorString, 0, 0, true, 1, "Corvane"},
        {kGetProductString, 0, 0, true, 1, ""},
        {kGetVendorVersion, 0, 0, false, 10003, nullptr},
        {kVendorSpecific, 7, 0, false, 0, nullptr},
        {kVendorSpecific, 7, 0, true, 0xBEEF, "-60.0"}, // opt 0 normalised
        {kVendorSpecific, 7, 42, true, 0xBEEF, ""},
        {kVendorSpecific, 8, 0, false, 0, nullptr},      // a double parameter
        {kVendorSpecific, 8, 1, false, 0xBEEF, nullptr}, // an enum
        {kVendorSpecific, 8, 99, false, 0, nullptr},
        {kVendorSpecific, 3, 0, false, 0, nullptr},
        {kCanDo, 0, 0, false, 0, nullptr},
        {kGetTailSize, 0, 0, false, 0, nullptr},
        {kIdle, 0, 0, false, 0, nullptr},
        {kGetVstVersion, 0, 0, false, 2400, nullptr},
        {kGetMidiKeyName, 0, 0, false, 0, nullptr},
        {kGetSpeakerArrangement, 0, 0, false, 1, nullptr},
        {kStartProcess, 0, 0, false, 0, nullptr},
        {kStopProcess, 0, 0, false, 0, nullptr},
        {kSetProcessPrecision, 0, 1, false, 0, nullptr},
        {9, 0, 0, false, 0, nullptr},
        {1000, 0, 0, false, 0, nullptr},
        {-1, 0, 0, false, 0, nullptr},
    };
    // A fresh zeroed buffer per row means an opcode that writes nothing reads back as the empty
    // text.
    for (const OpcodeCase& c : cases) {
        char text[256] = {};
        EXPECT_EQ(host.Dispatch(c.opcode, c.index, c.value, c.textBuffer ? text : nullptr), c.answer)
            << "opcode " << c.opcode << " index " << c.index;
        // Rows with no expected text check only the answer, since their buffer may be null or
        // untouched.
        if (c.text) {
            EXPECT_STREQ(text, c.text) << "opcode " << c.opcode << " index " << c.index;
        }
    }
}

// kCanDo must match the whole text. A known text with a suffix ("receiveVstTimeInfoX") and the
// empty text both answer 0, as do texts the plug-in does not claim.
TEST_F(HostFixture, CanDoTexts) {
    const std::pair<const char*, intptr_t> cases[] = {
        {"receiveVstTimeInfo", 1},
        {"hasCockosExtensions", 0xBEEF0000},
        {"hasCockosViewAsConfig", 0xBEEF0000},
        {"receiveVstMidiEvent", 0},
        {"sendVstEvents", 0},
        {"bypass", 0},
        {"", 0},
        {"receiveVstTimeInfoX", 0},
    };
    for (auto [text, answer] : cases)
        EXPECT_EQ(host.Dispatch(kCanDo, 0, 0, const_cast<char*>(text)), answer) << text;
    // A text without a terminator within any sensible length is not read to its end.
    std::vector<char> endless(1 << 16, 'x');
    // The only terminator is the last of 65536 bytes, so even a full read stays in bounds while
    // the answer must still be 0.
    endless.back() = '\0';
    EXPECT_EQ(host.Dispatch(kCanDo, 0, 0, endless.data()), 0);
}

// Six pins each way at indexes 0 to 5, labelled from one: index 0 is "Input 1". Even indexes carry
// flags 3 and odd ones 1, so index 0 gives 3, index 1 gives 1 and index 4 gives 3. Indexes 6 and
// -1 answer 0.
TEST_F(HostFixture, PinPropertiesNameAndPairChannels) {
    for (int32_t opcode : {kGetInputProperties, kGetOutputProperties}) {
        const std::string prefix = opcode == kGetInputProperties ? "Input " : "Output ";
        for (int32_t i = 0; i < 6; ++i) {
            PinProperties pin{};
            pin.arrangementType = 77; // left as the host passed it
            ASSERT_EQ(host.Dispatch(opcode, i, 0, &pin), 1);
            EXPECT_STREQ(pin.label, (prefix + std::to_string(i + 1)).c_str());
            EXPECT_EQ(pin.flags, i % 2 == 0 ? 3 : 1) << i;
            EXPECT_EQ(pin.arrangementType, 77);
        }
        PinProperties pin{};
        EXPECT_EQ(host.Dispatch(opcode, 6, 0, &pin), 0);
        EXPECT_EQ(host.Dispatch(opcode, -1, 0, &pin), 0);
    }
}

// The arrangements come back through pointers the test only reads, so they stay in the plug-in's
// keeping.
TEST_F(HostFixture, SpeakerArrangementsAreTheWrappersOwn) {
    SpeakerArrangement* in = nullptr;
    SpeakerArrangement* out = nullptr;
    // The value argument carries the address of in, so this integer is used as a second pointer
    // out-parameter beside ptr.
    ASSERT_EQ(host.Dispatch(kGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 1);
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->type, -2); // six channels: user defined
    EXPECT_EQ(in->numChannels, 6);
    EXPECT_EQ(out->numChannels, 6);
}

// Every text the plug-in writes stays within the published size (parameter names within 32 bytes), is
// terminated, and leaves the bytes after the host's buffer alone.
TEST_F(HostFixture, TextsStayWithinTheirLimits) {
    // The buffer runs 64 bytes past the limit, all set to the guard. Any byte at or after the
    // limit that no longer holds 0xA5 is a write past the host's buffer.
    constexpr unsigned char kGuard = 0xA5;
    const auto check = [&](int32_t opcode, int32_t index, size_t limit, const std::string& expected) {
        std::vector<unsigned char> buffer(limit + 64, kGuard);
        host.Dispatch(opcode, index, 0, buffer.data());
        const auto* text = reinterpret_cast<const char*>(buffer.data());
        // strnlen stops at the limit, so a missing terminator gives length equal to limit, which
        // the next check fails, instead of reading on.
        const size_t length = strnlen(text, limit);
        EXPECT_LT(length, limit) << "opcode " << opcode << ": no terminator within " << limit;
        EXPECT_EQ(std::string(text, length), expected) << "opcode " << opcode;
        for (size_t i = limit; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], kGuard) << "opcode " << opcode << " wrote byte " << i;
    };
    // A program name longer than the host's limit, given without a terminator within it.
    std::string longName(40, 'n');
    // The 40-byte name is stored, then read back into 24-byte buffers as 23 bytes plus a
    // terminator.
    host.Dispatch(kSetProgramName, 0, 0, longName.data());
    check(kGetProgramName, 0, 24, std::string(23, 'n'));
    check(kGetProgramNameIndexed, 0, 24, std::string(23, 'n'));
    check(kGetEffectName, 0, 32, "Corvane Stand-in Effect");
    check(kGetVendorString, 0, 64, "Corvane");
    check(kGetProductString, 0, 64, "");
    // A longer stored name is cut to 31 bytes plus the terminator inside the 32-byte limit.
    check(kGetParamName, 3, 32, "Measurement Channel Layout Offs");
    check(kGetParamLabel, 0, 8, "LUFS");
    // -12.34 is shown with one decimal, "-12.3", which fits in the 8-byte display limit with its
    // terminator.
    host.Dispatch(kString2Parameter, 0, 0, const_cast<char*>("-12.34"));
    check(kGetParamDisplay, 0, 8, "-12.3");
    host.Dispatch(kString2Parameter, 3, 0, const_cast<char*>("-30"));
    check(kGetParamDisplay, 3, 8, "-30");
    PinProperties pin;
    // With the whole struct preset to the guard, a shortLabel whose first byte is still 0xA5 shows
    // the plug-in wrote only the label.
    std::memset(&pin, kGuard, sizeof pin);
    host.Dispatch(kGetInputProperties, 5, 0, &pin);
    EXPECT_STREQ(pin.label, "Input 6");
    EXPECT_EQ(static_cast<unsigned char>(pin.shortLabel[0]), kGuard);
}

// Parameters from the host: NaN ignored, values held to [0, 1], indexes outside the parameters ignored.
TEST_F(HostFixture, ParameterValuesFromTheHost) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float set;
        float expected;
    } cases[] = {{0.5f, 0.5f}, {nan, 0.5f},  {2.0f, 1.0f}, {-1.0f, 0.0f},
                 {inf, 1.0f},  {-inf, 0.0f}, {1.0f, 1.0f}};
    // Rows run in order on parameter 0, so the NaN row expects 0.5 because that is what the row
    // before it left. Reordering rows changes what they must expect.
    for (const auto& c : cases) {
        host.SetParameter(0, c.set);
        EXPECT_FLOAT_EQ(host.Parameter(0), c.expected) << c.set;
    }
    // Parameter 4 and parameter -1 are both out of range here. Setting them does nothing, and
    // reading them gives 0.
    host.SetParameter(-1, 0.5f);
    host.SetParameter(4, 0.5f);
    EXPECT_EQ(host.Parameter(-1), 0.0f);
    EXPECT_EQ(host.Parameter(4), 0.0f);
    // The enum snaps to its steps.
    host.SetParameter(1, 0.6f);
    // 0.6 selects a step shown by its text, "Fast", not by a number.
    EXPECT_EQ(host.Text(kGetParamDisplay, 1), "Fast");
}

// Text to parameter: display texts match exactly; numbers are read with a decimal point whatever the
// process locale, and only finite ones count.
TEST_F(HostFixture, StringToParameter) {
    // Answers 1 when the text was taken and 0 when it was refused.
    const auto set = [&](int32_t index, const char* text) {
        return host.Dispatch(kString2Parameter, index, 0, const_cast<char*>(text));
    };
    EXPECT_EQ(set(2, "on"), 1);
    EXPECT_EQ(host.Parameter(2), 1.0f);
    // Matching is case-sensitive. A refused text leaves the parameter at 1, set by "on" above.
    EXPECT_EQ(set(2, "On"), 0);
    EXPECT_EQ(set(2, "maybe"), 0);
    EXPECT_EQ(host.Parameter(2), 1.0f);
    EXPECT_EQ(set(1, "Peak"), 1);
    EXPECT_EQ(host.Text(kGetParamDisplay, 1), "Peak");

    // This locale writes decimals with a comma, so a reader that follows the process locale would
    // misread "-15.0". setlocale returns null when the locale is missing, and the rows then run in
    // the current locale.
    const char* previous = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const struct {
        const char* text;
        intptr_t answer;
        float normalised;
    } numbers[] = {
        {"-30", 1, 0.5f}, {" -15.0", 1, 0.75f}, {"+0", 1, 1.0f},     {"-99", 1, 0.0f}, // held to the range
        {"nan", 0, 0.0f}, {"inf", 0, 0.0f},     {"-1e999", 0, 0.0f}, {"abc", 0, 0.0f},
        {"", 0, 0.0f},    {"-45,5", 1, 0.25f}, // read up to the comma
    };
    // Parameter 0 spans -60 to 0. So -30 gives 30/60 = 0.5, -15 gives 0.75, and -99 is held to
    // -60, giving 0. "-45,5" is read as -45, giving 15/60 = 0.25. Refused texts keep the previous
    // value, so only accepted rows check it.
    for (const auto& n : numbers) {
        EXPECT_EQ(set(0, n.text), n.answer) << n.text;
        if (n.answer) {
            EXPECT_NEAR(host.Parameter(0), n.normalised, 1e-6) << n.text;
        }
    }
    // previous is non-null only when the switch above succeeded, so the numeric locale is reset
    // only then.
    if (previous)
        std::setlocale(LC_NUMERIC, "C");
}

// 64 is set first as the good block size. Each absurd size and rate after it must be refused, not
// stored.
TEST_F(HostFixture, SampleRateAndBlockSizeKeepTheOldValueWhenAbsurd) {
    // Accepted settings process a block of that size; refused ones leave the last good block size in place,
    // so a block of that size still passes through unchanged.
    host.Dispatch(kSetBlockSize, 0, 64);
    for (intptr_t absurd : {intptr_t{0}, intptr_t{-1}, intptr_t{1} << 40, intptr_t{INT32_MAX}})
        host.Dispatch(kSetBlockSize, 0, absurd);
    for (float rate : {0.0f, -48000.0f, 99.0f, 3072001.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()})
        host.Dispatch(kSetSampleRate, 0, 0, nullptr, rate);
    // Every input channel shares one buffer and every output channel shares another. So out equals
    // in only when each channel's output copies its input.
    std::vector<float> in(64, 0.5f), out(64, 0.0f);
    std::vector<float*> ins(6, in.data()), outs(6, out.data());
    host.effect->processReplacing(host.effect, ins.data(), outs.data(), 64);
    EXPECT_EQ(out, in);
}

// Two events are sent. A note-on 17 frames into the block must come back through the host with a
// size of 32 bytes and its offset and three data bytes unchanged. The second event, of type 5,
// must not come back.
TEST_F(HostFixture, MidiSentToThePlugInComesBack) {
    MidiEvent note{};
    note.type = 1;
    note.byteSize = sizeof note;
    note.deltaFrames = 17;
    note.midiData[0] = static_cast<char>(0x90);
    note.midiData[1] = 60;
    note.midiData[2] = 100;
    MidiEvent other{};
    other.type = 5; // skipped
    Events events{};
    events.numEvents = 2;
    events.events[0] = &note;
    events.events[1] = &other;
    // kProcessEvents answers 1 once it has taken the events.
    EXPECT_EQ(host.Dispatch(kProcessEvents, 0, 0, &events), 1);
    ASSERT_EQ(host.receivedMidi.size(), 1u);
    const MidiEvent& echoed = host.receivedMidi[0];
    EXPECT_EQ(echoed.byteSize, 32);
    EXPECT_EQ(echoed.deltaFrames, 17);
    EXPECT_EQ(std::memcmp(echoed.midiData, note.midiData, 3), 0);
}

TEST_F(HostFixture, EditorRectangleAndNoParentWindow) {
    Rect* rect = nullptr;
    ASSERT_EQ(host.Dispatch(kEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    // The editor reports a 320 by 200 rectangle before it is opened.
    EXPECT_EQ(rect->right - rect->left, 320);
    EXPECT_EQ(rect->bottom - rect->top, 200);
    // No window, or a value that is no X window id: nothing opens.
    EXPECT_EQ(host.Dispatch(kEditOpen), 0);
    // A value wider than 32 bits cannot be an X window id, so kEditOpen answers 0.
    EXPECT_EQ(host.Dispatch(kEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t{1} << 40)), 0);
    EXPECT_EQ(host.Dispatch(kEditIdle), 0);
    // kEditClose answers 1 even though no editor opened.
    EXPECT_EQ(host.Dispatch(kEditClose), 1);
}

} // namespace
