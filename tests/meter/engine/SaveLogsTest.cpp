#include "meter/engine/SaveLogs.h"

#include "meter/engine/LoudnessAnalyzer.h"

#include <gtest/gtest.h>

namespace {

// While a save copies, the stores' rewrites below the snapshot's lengths come back earliest first, each leaf
// of the range multiset once; a change of a store's layout (a shrink, a prepend) spoils the snapshot and hands
// back nothing.
TEST(SaveLogs, HandBackTheRewritesOfEveryStoreUntilOneIsSpoiled) {
    LoudnessAnalyzer analyzer(nullptr);
    SaveLogs logs;
    logs.AttachTo(analyzer);
    analyzer.histories.Resize(0);
    for (int64_t i = 0; i < 4; ++i) {
        analyzer.histories.Write(i, SlotValues{-20.0f, -21.0f, -3.0f, 0, SlotValid});
        analyzer.momentaryBlockPowers.Write(i, 1.0f);
        analyzer.shortTermBlockPowers.Write(i, 2.0f);
    }
    analyzer.rangePowers.Clear();
    analyzer.rangePowers.Insert(5.0f);

    logs.Open(3, {3, 4});
    EXPECT_TRUE(logs.IsOpen());
    analyzer.histories.Write(1, SlotValues{-10.0f, -11.0f, -1.0f, 0, SlotValid});
    analyzer.histories.Write(3, SlotValues{}); // beyond the snapshot
    analyzer.momentaryBlockPowers.Write(3, 7.0f);
    analyzer.shortTermBlockPowers.Write(3, 8.0f);
    analyzer.rangePowers.Insert(6.0f);
    analyzer.rangePowers.Insert(7.0f);
    SaveLogs::Rewrites rewrites;
    EXPECT_FALSE(logs.Close(&rewrites));
    EXPECT_FALSE(logs.IsOpen());
    ASSERT_EQ(rewrites.slots.size(), 1u);
    EXPECT_EQ(rewrites.slots[0].index, 1);
    EXPECT_EQ(rewrites.slots[0].old.momentary, -20.0f);
    EXPECT_TRUE(rewrites.blocks[0].empty());
    ASSERT_EQ(rewrites.blocks[1].size(), 1u);
    EXPECT_EQ(rewrites.blocks[1][0].old, 2.0f);
    ASSERT_EQ(rewrites.leaves.size(), 1u);
    ASSERT_EQ(rewrites.leaves[0].old.count, 1);
    EXPECT_EQ(rewrites.leaves[0].old.values[0], 5.0f);

    logs.Open(4, {4, 4});
    analyzer.shortTermBlockPowers.Resize(2);
    SaveLogs::Rewrites spoiled;
    EXPECT_TRUE(logs.Close(&spoiled));
    EXPECT_TRUE(spoiled.blocks[1].empty());

    logs.Open(4, {2, 2});
    analyzer.histories.Prepend(1);
    EXPECT_TRUE(logs.Close(&spoiled));
}

} // namespace
