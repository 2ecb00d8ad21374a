#include "meter/engine/BlockStores.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BlockStore, WritesOverwriteAppendAndFillGapsWithZeros) {
    struct Case {
        int64_t index;
        int64_t gaps;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {-1, 0, {1, 2}}, {0, 0, {9, 2}}, {1, 0, {1, 9}}, {2, 0, {1, 2, 9}}, {5, 3, {1, 2, 0, 0, 0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        BlockStore store;
        store.Write(0, 1);
        store.Write(1, 2);
        EXPECT_EQ(store.Write(c.index, 9), c.gaps);
        EXPECT_EQ(store.Values(), c.expected);
    }
}

TEST(BlockStore, AFarJumpSharesTheGapSegmentAndAShrinkLeavesZerosBehind) {
    BlockStore store;
    const int64_t bytes = store.AllocatedBytes();
    // Ten segments of gaps cost no segment; the written block's segment is the only new one.
    EXPECT_EQ(store.Write(10 * BlockStore::kBlocks + 5, 3), 10 * BlockStore::kBlocks + 5);
    EXPECT_EQ(store.AllocatedBytes(), bytes + static_cast<int64_t>(sizeof(BlockStore::Segment)));
    EXPECT_EQ(store.At(10 * BlockStore::kBlocks + 4), 0.0f);
    for (int64_t b = 0; b < 2 * BlockStore::kBlocks; ++b)
        store.Write(b, 1);
    store.Resize(3);
    store.Resize(3 * BlockStore::kBlocks);
    EXPECT_EQ(store.At(2), 1.0f);
    for (const int64_t b : {int64_t{3}, BlockStore::kBlocks, 2 * BlockStore::kBlocks - 1})
        EXPECT_EQ(store.At(b), 0.0f) << b;
}

// A save copies the segments aside and puts back what was rewritten meanwhile; a shrink zeroes or hands out
// segments it reads, so it spoils the save's log. Growth and rewrites do not.
TEST(BlockStore, AShrinkSpoilsAnOpenLog) {
    BlockStore store;
    RewriteLog<float> log(4);
    store.AttachLog(&log);
    for (int64_t b = 0; b < 10; ++b)
        store.Write(b, 1);
    log.Open(store.Size());
    store.Write(3, 2);
    store.Write(20, 2);
    EXPECT_FALSE(log.Spoiled());
    store.Resize(5);
    EXPECT_TRUE(log.Spoiled());
}

} // namespace
