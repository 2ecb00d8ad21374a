// Program and bank chunks through effGetChunk and effSetChunk.
#include "TestHost.h"

#include <cmath>

using namespace testhost;

namespace {

const std::vector<uint8_t> kHeader = {0x74, 0x66, 0x66, 0x70, 0x00, 0x00, 0x01, 0x00};

struct ChunkFixture : ::testing::Test {
    Library library;
    Host host{library};
    void SetUp() override {
        ASSERT_NE(host.effect, nullptr);
        host.OpenAndResume(48000.0f, 512);
    }
    // A block of a steady tone of the given amplitude on every channel, with the transport playing.
    void Play(Host& target, float amplitude, int frames = 480) {
        target.time.flags = 2;
        std::vector<float> in(frames, amplitude), out(frames);
        std::vector<float*> ins(6, in.data()), outs(6, out.data());
        target.effect->processReplacing(target.effect, ins.data(), outs.data(), frames);
    }
};

TEST_F(ChunkFixture, ProgramAndBankLayouts) {
    const std::vector<uint8_t> program = host.Chunk(1);
    ASSERT_EQ(program.size(), standin::kSize);
    EXPECT_TRUE(std::equal(kHeader.begin(), kHeader.end(), program.begin()));
    EXPECT_EQ(ReadAt<int32_t>(program, standin::kMarker), 0x53744931);
    EXPECT_EQ(ReadAt<double>(program, standin::kParameters), -23.0);

    const std::vector<uint8_t> bank = host.Chunk(0);
    std::vector<uint8_t> expected = kHeader;
    for (int b : std::initializer_list<int>{5, 0, 0, 0, 'E', 'm', 'p', 't', 'y', 1})
        expected.push_back(static_cast<uint8_t>(b));
    expected.insert(expected.end(), program.begin() + 8, program.end()); // the state just stored
    EXPECT_EQ(bank, expected);
}

// What was measured travels with the chunk: a new instance given the chunk reports the same state.
TEST_F(ChunkFixture, RoundTripIsByteIdenticalAndKeepsTheMeasurement) {
    Play(host, 0.5f);
    host.SetParameter(1, 1.0f);
    for (int32_t index : {1, 0}) {
        const std::vector<uint8_t> saved = host.Chunk(index);
        ASSERT_FALSE(saved.empty());
        Host other(library);
        other.OpenAndResume();
        EXPECT_EQ(other.SetChunk(index, saved), 1) << index;
        EXPECT_EQ(other.Chunk(index), saved) << index;
        const std::vector<uint8_t> program = other.Chunk(1);
        EXPECT_EQ(ReadAt<double>(program, standin::kFrames), 480.0);
        EXPECT_EQ(ReadAt<float>(program, standin::kPeaks + 4 * 5), 0.5f);
        EXPECT_EQ(other.Text(kGetParamDisplay, 1), "Peak");
    }
}

TEST_F(ChunkFixture, HeaderlessChunksAreReadAsOneProgram) {
    Play(host, 0.25f);
    const std::vector<uint8_t> program = host.Chunk(1);
    const std::vector<uint8_t> headerless(program.begin() + 8, program.end());
    for (int32_t index : {1, 0}) {
        Host other(library);
        other.OpenAndResume();
        EXPECT_EQ(other.SetChunk(index, headerless), 1) << index;
        EXPECT_EQ(other.Chunk(1), program) << index;
        // The current preset took the loaded state.
        const std::vector<uint8_t> bank = other.Chunk(0);
        EXPECT_TRUE(std::equal(program.begin() + 8, program.end(), bank.begin() + 18)) << index;
    }
}

// Every cut of a valid chunk is refused without harm; the full chunk still loads afterwards.
TEST_F(ChunkFixture, ChunkCutAtEveryOffset) {
    Play(host, 0.75f);
    for (int32_t index : {1, 0}) {
        const std::vector<uint8_t> full = host.Chunk(index);
        Host other(library);
        other.OpenAndResume();
        for (size_t cut = 1; cut < full.size(); ++cut) {
            const std::vector<uint8_t> part(full.begin(), full.begin() + cut);
            EXPECT_EQ(other.SetChunk(index, part), 0) << "index " << index << " cut " << cut;
        }
        EXPECT_EQ(other.SetChunk(index, full), 1);
        EXPECT_EQ(other.Chunk(index), full);
    }
}

// A bank refused part-way (its preset's name read, its state cut short) leaves the live measurement and the
// preset as they were: nothing goes back to the state the preset held.
TEST_F(ChunkFixture, RefusedBankChangesNothing) {
    Play(host, 0.25f);
    std::vector<uint8_t> bank = host.Chunk(0); // the preset now holds 480 frames
    Play(host, 0.5f);
    const std::vector<uint8_t> live = host.Chunk(1);
    ASSERT_EQ(ReadAt<double>(live, standin::kFrames), 960.0);
    std::memcpy(bank.data() + 12, "Other", 5);
    for (size_t keep : {bank.size() / 2, bank.size() - 1}) {
        const std::vector<uint8_t> part(bank.begin(), bank.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_EQ(host.SetChunk(0, part), 0) << keep;
        EXPECT_EQ(host.Chunk(1), live) << keep;
        EXPECT_EQ(host.Text(kGetProgramName), "Empty") << keep;
    }
}

TEST_F(ChunkFixture, HostileSizesChangeNothing) {
    Play(host, 0.5f);
    const std::vector<uint8_t> before = host.Chunk(1);
    std::vector<uint8_t> bytes(64, 0x41);
    for (intptr_t size :
         {intptr_t{0}, intptr_t{-1}, intptr_t{INT32_MIN}, intptr_t{1} << 32, intptr_t{1} << 62}) {
        for (int32_t index : {0, 1})
            EXPECT_EQ(host.Dispatch(kSetChunk, index, size, bytes.data()), 0) << size;
    }
    EXPECT_EQ(host.Chunk(1), before);
}

// Counts and lengths inside the chunk that are negative or reach past its end are failed reads.
TEST_F(ChunkFixture, HostileCountsAndNameLengths) {
    const std::vector<uint8_t> program = host.Chunk(1);
    for (int32_t count : {-1, INT32_MIN, INT32_MAX, 1 << 30, 7 + 30}) {
        std::vector<uint8_t> bad = program;
        WriteAt<int32_t>(bad, standin::kPeakCount, count);
        EXPECT_EQ(host.SetChunk(1, bad), 0) << count;
    }
    const std::vector<uint8_t> bank = host.Chunk(0);
    for (int32_t length :
         {-1, -9, INT32_MIN, INT32_MAX, INT32_MAX - 8, 1 << 20, static_cast<int32_t>(bank.size())}) {
        std::vector<uint8_t> bad = bank;
        WriteAt<int32_t>(bad, 8, length);
        EXPECT_EQ(host.SetChunk(0, bad), 0) << length;
    }
    // A header whose version word is missing loads nothing.
    EXPECT_EQ(host.SetChunk(1, std::vector<uint8_t>(kHeader.begin(), kHeader.begin() + 4)), 0);
    EXPECT_EQ(host.Chunk(0), bank);
}

TEST_F(ChunkFixture, ABankPresetWithAnEmptyNameIsNamedEmpty) {
    const std::vector<uint8_t> bank = host.Chunk(0);
    std::vector<uint8_t> unnamed(bank.begin(), bank.begin() + 8);
    for (uint8_t b : {0, 0, 0, 0, 1})
        unnamed.push_back(b);
    unnamed.insert(unnamed.end(), bank.begin() + 18, bank.end());
    EXPECT_EQ(host.SetChunk(0, unnamed), 1);
    EXPECT_EQ(host.Text(kGetProgramName), "");
    EXPECT_EQ(host.Dispatch(kGetProgramNameIndexed, 0, 0, std::vector<char>(24).data()), 0);
}

// Hosts hand back the very buffer effGetChunk answered (or a part of the other chunk's buffer).
TEST_F(ChunkFixture, TheChunksOwnBufferHandedBack) {
    Play(host, 0.5f);
    for (int32_t index : {1, 0}) {
        void* data = nullptr;
        const intptr_t size = host.Dispatch(kGetChunk, index, 0, &data);
        ASSERT_GT(size, 0);
        const std::vector<uint8_t> copy(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        EXPECT_EQ(host.Dispatch(kSetChunk, index, size, data), 1);
        EXPECT_EQ(host.Chunk(index), copy);
    }
    // The bank's buffer handed in as a program: the state after the bank's preset header is a program.
    void* bankData = nullptr;
    const intptr_t bankSize = host.Dispatch(kGetChunk, 0, 0, &bankData);
    EXPECT_EQ(host.Dispatch(kSetChunk, 1, bankSize - 18, static_cast<uint8_t*>(bankData) + 18), 1);
}

TEST_F(ChunkFixture, ProgramChunkIntoTheBankUpdatesTheCurrentPreset) {
    Host other(library);
    other.OpenAndResume();
    Play(other, 0.125f);
    const std::vector<uint8_t> program = other.Chunk(1);
    EXPECT_EQ(host.SetChunk(1, program), 1);
    const std::vector<uint8_t> bank = host.Chunk(0);
    EXPECT_TRUE(std::equal(program.begin() + 8, program.end(), bank.begin() + 18));
}

} // namespace
