/*
 * Tests StateChunk, a byte block that Put appends to and Get reads from at a position, returning
 * the next position or -1. The tests then cover how an effect writes its parameters into such a
 * block, reads them back, compares them with stored values and captures or loads presets.
 * SeventeenParameters writes one 8-byte double per parameter, so a full block is 17 * 8 = 136
 * bytes. The effect's changed list and presetNotices count show which notices ran.
 */
#include "framework/IEffectBase.h"
#include "framework/StateChunk.h"
#include "tests/framework/TestEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Put answers the block's size after appending: 4 for the int, 4 + 4 = 8 after the float, 8 + 8 =
// 16 after the double.
TEST(StateChunk, PutAppendsLittleEndianAndGetFollowsPositions) {
    StateChunk chunk;
    EXPECT_EQ(chunk.Put(int32_t{0x01020304}), 4);
    EXPECT_EQ(chunk.Put(1.5f), 8);
    EXPECT_EQ(chunk.Put(-2.25), 16);
    // Little-endian order puts the least significant byte, 0x04, first.
    const uint8_t expectedStart[] = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(chunk.Data(), expectedStart, 4), 0);

    int32_t i = 0;
    float f = 0;
    double d = 0;
    // Each Get answers the position just past the value it read, so the reads chain through the
    // block and the last one ends at 16.
    int32_t position = chunk.Get(&i, 0);
    position = chunk.Get(&f, position);
    position = chunk.Get(&d, position);
    EXPECT_EQ(position, 16);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(d, -2.25);
}

TEST(StateChunk, PutBytesAppendsRawBytesOrNothing) {
    StateChunk chunk;
    chunk.Put(int32_t{7});
    const uint8_t bytes[] = {1, 2, 3};
    // The 4-byte int plus 3 raw bytes gives 7. A count of zero or less appends nothing and answers
    // the unchanged size.
    EXPECT_EQ(chunk.PutBytes(bytes, 3), 7);
    EXPECT_EQ(std::memcmp(chunk.Data() + 4, bytes, 3), 0);
    EXPECT_EQ(chunk.PutBytes(bytes, 0), 7);
    EXPECT_EQ(chunk.PutBytes(bytes, -5), 7);
    EXPECT_EQ(chunk.Size(), 7);
}

TEST(StateChunk, ReadsThatDoNotFitAnswerMinusOneAndLeaveTheValue) {
    StateChunk chunk;
    chunk.Put(1.0);
    chunk.Put(int32_t{7});
    struct Case {
        int32_t position;
        int32_t expected;
    };
    // The block holds a double at bytes 0..8 and an int at 8..12. A double read from 4 ends at 12,
    // which still fits. From 5 it would end at 13, past the end, so the read answers -1. Negative
    // positions and INT32_MAX also answer -1.
    for (const Case& c : {Case{-1, -1}, {-100, -1}, {0, 8}, {4, 12}, {5, -1}, {12, -1}, {INT32_MAX, -1}}) {
        double value = 99.0;
        EXPECT_EQ(chunk.Get(&value, c.position), c.expected) << c.position;
        if (c.expected < 0) {
            EXPECT_EQ(value, 99.0);
        }
    }
    int32_t last = 0;
    EXPECT_EQ(chunk.Get(&last, 8), 12);
    EXPECT_EQ(last, 7);
    // After one failed read every later read fails too.
    double next = 5.0;
    // The inner read at 12 fails with -1. Passing -1 on makes the outer read fail too, so a chain
    // of reads only needs its final result checked.
    EXPECT_EQ(chunk.Get(&next, chunk.Get(&next, 12)), -1);
    EXPECT_EQ(next, 5.0);
}

// A plug-in with the meter's shape of parameters: 17 of them over different ranges.
class SeventeenParameters : public TestEffect {
public:
    // Every parameter starts as a double over [-60, 30] with step 0.1. Parameter 3 is then
    // redefined as an int over 1..5.
    SeventeenParameters() : TestEffect(17) {
        for (int32_t i = 0; i < 17; ++i)
            ParameterAt(i)->DefineDouble("P", 0, -60, 30, 0.1);
        ParameterAt(3)->DefineInt("Int", 1, 1, 5); // range above 0
    }
    void SetAll(double base) {
        for (int32_t i = 0; i < 17; ++i)
            ParameterAt(i)->Set(base + i);
        // base + 3 would usually fall outside 1..5, so parameter 3 gets a fixed value.
        ParameterAt(3)->Set(4);
    }
    std::vector<double> Values() const {
        std::vector<double> values;
        for (int32_t i = 0; i < 17; ++i)
            values.push_back(ParameterAt(i)->Value());
        return values;
    }
};

TEST(ParameterBlock, RoundTrip) {
    SeventeenParameters source;
    source.SetAll(-20.5);
    source.ParameterAt(5)->Set(-12.34567); // between steps: stays as stored
    StateChunk chunk;
    ASSERT_TRUE(source.SerializeParams(&chunk));
    ASSERT_EQ(chunk.Size(), 17 * 8);
    double third = 0;
    // The third value sits at byte 2 * 8 = 16 and holds -20.5 + 2 = -18.5.
    chunk.Get(&third, 16);
    EXPECT_EQ(third, -18.5);

    SeventeenParameters target;
    // The position past the last read is 136, the whole block, and each of the 17 parameters gets
    // a change notice.
    EXPECT_EQ(target.UnserializeParams(&chunk, 0), 136);
    EXPECT_EQ(target.Values(), source.Values());
    EXPECT_EQ(target.changed.size(), 17u);
}

TEST(ParameterBlock, ShortOrBrokenBlocksChangeOnlyWhatWasRead) {
    SeventeenParameters source;
    source.SetAll(-30);
    StateChunk full;
    source.SerializeParams(&full);

    // The first 10 values only, then the start of an 11th.
    StateChunk shortChunk;
    for (int32_t i = 0; i < 10; ++i) {
        double v = 0;
        full.Get(&v, i * 8);
        shortChunk.Put(v);
    }
    // The 11th value needs 8 bytes but only 4 follow, so reading it fails.
    shortChunk.Put(int32_t{1});

    SeventeenParameters target;
    target.SetAll(10);
    const std::vector<double> before = target.Values();
    // Values 0..9 are applied before the failure and the rest keep their earlier values. The call
    // still answers -1.
    EXPECT_EQ(target.UnserializeParams(&shortChunk, 0), -1);
    for (int32_t i = 0; i < 17; ++i)
        EXPECT_EQ(target.ParameterAt(i)->Value(), i < 10 ? source.ParameterAt(i)->Value() : before[i]) << i;
    EXPECT_EQ(target.changed.size(), 17u); // every notice runs

    // Position -1 on entry: nothing changes, every notice runs.
    target.changed.clear();
    // With -1 as the starting position nothing is read.
    EXPECT_EQ(target.UnserializeParams(&full, -1), -1);
    EXPECT_EQ(target.changed.size(), 17u);
    EXPECT_EQ(target.ParameterAt(12)->Value(), before[12]);
}

TEST(ParameterBlock, StoredValuesAreHeldInRangeAndNonFiniteOnesIgnored) {
    SeventeenParameters target;
    target.SetAll(-40);
    StateChunk chunk;
    // 100 is held at the top, 30, and -1000 at the bottom, -60. NaN and infinity leave parameters
    // 2 and 3 at their SetAll values, -40 + 2 = -38 and 4. The block ends after five values, so
    // the sixth read fails and the call answers -1.
    const double stored[] = {100.0, -1000.0, std::nan(""), std::numeric_limits<double>::infinity(), 2.5};
    for (double v : stored)
        chunk.Put(v);
    EXPECT_EQ(target.UnserializeParams(&chunk, 0), -1);
    EXPECT_EQ(target.ParameterAt(0)->Value(), 30.0);
    EXPECT_EQ(target.ParameterAt(1)->Value(), -60.0);
    EXPECT_EQ(target.ParameterAt(2)->Value(), -38.0); // not a number: unchanged
    EXPECT_EQ(target.ParameterAt(3)->Value(), 4.0);   // infinite: unchanged
    EXPECT_EQ(target.ParameterAt(4)->Value(), 2.5);
}

TEST(ParameterBlock, MatchesStoredState) {
    SeventeenParameters effect;
    effect.SetAll(-10);
    // Three leading entries make the stored values start at offset 3, which checks that the offset
    // is honoured.
    std::vector<double> values(20, 0.0);
    for (int32_t i = 0; i < 17; ++i)
        values[3 + i] = effect.ParameterAt(i)->Value() + 1e-6; // a tenth of 1e-5
    EXPECT_TRUE(effect.MatchesStoredState(values.data(), 3));
    values[3 + 16] = effect.ParameterAt(16)->Value() + 2e-5;
    EXPECT_FALSE(effect.MatchesStoredState(values.data(), 3));
}

TEST(Presets, FirstRecallCapturesSecondLoads) {
    SeventeenParameters effect;
    effect.SetAll(-5);
    const std::vector<double> captured = effect.Values();
    // The first recall of an uninitialised slot saves the current state into it and names it. The
    // second recall loads that state, running all 17 change notices and a second preset notice.
    EXPECT_TRUE(effect.RecallPreset(0));
    EXPECT_TRUE(effect.PresetAt(0)->initialised);
    EXPECT_STREQ(effect.PresetAt(0)->name, "user preset 1");
    EXPECT_EQ(effect.PresetAt(0)->state.Size(), 17 * 8);
    EXPECT_EQ(effect.presetNotices, 1);

    effect.SetAll(-50);
    effect.changed.clear();
    EXPECT_TRUE(effect.RecallPreset(0));
    EXPECT_EQ(effect.Values(), captured);
    EXPECT_EQ(effect.changed.size(), 17u);
    EXPECT_STREQ(effect.PresetAt(0)->name, "user preset 1");
    EXPECT_EQ(effect.presetNotices, 2);

    EXPECT_FALSE(effect.RecallPreset(1));
    EXPECT_FALSE(effect.RecallPreset(-1));
    // A refused recall sends no preset notice, so the count stays at 2.
    EXPECT_EQ(effect.presetNotices, 2);
}

TEST(Presets, NumberedByTheUserPresetsBefore) {
    TestEffect effect(1, "2-2", 3);
    // Slot 2 is captured first and gets "user preset 1". Slot 0 comes next and gets "user preset
    // 2". Slot 1 is never captured and stays "empty". The current index follows the last recall.
    EXPECT_TRUE(effect.RecallPreset(2));
    EXPECT_TRUE(effect.RecallPreset(0));
    EXPECT_STREQ(effect.PresetAt(2)->name, "user preset 1");
    EXPECT_STREQ(effect.PresetAt(0)->name, "user preset 2");
    EXPECT_STREQ(effect.PresetAt(1)->name, "empty");
    EXPECT_EQ(effect.CurrentPresetIndex(), 0);
}

// A plug-in whose state cannot be saved.
class FailingSave : public TestEffect {
public:
    using TestEffect::TestEffect;
    bool SaveState(StateChunk*) override { return false; }
};

TEST(Presets, SlotStaysEmptyWhenTheStateCannotBeSaved) {
    FailingSave effect(2);
    // The capture fails, so the slot stays uninitialised and keeps its name, and no preset notice
    // is sent.
    EXPECT_FALSE(effect.RecallPreset(0));
    EXPECT_FALSE(effect.PresetAt(0)->initialised);
    EXPECT_STREQ(effect.PresetAt(0)->name, "empty");
    EXPECT_EQ(effect.presetNotices, 0);
}

TEST(Presets, EmptyStoredStateDoesNotLoad) {
    TestEffect effect(0); // no parameters: the saved block is empty
    EXPECT_TRUE(effect.RecallPreset(0));
    EXPECT_FALSE(effect.RecallPreset(0)); // LoadState of an empty block answers 0
}

} // namespace
