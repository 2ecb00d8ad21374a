#include "meter/engine/RewriteLog.h"

#include <gtest/gtest.h>

namespace {

// A piece (a leaf of values) is logged once per snapshot, on its first change after the log opened; a piece
// made while the snapshot is open holds nothing of it, and a closed log logs nothing.
TEST(RewriteLog, EachPieceChangesFirstOncePerOpenSnapshot) {
    RewriteLog<int> log(4);
    uint64_t old = 0;
    EXPECT_FALSE(log.FirstChange(old));

    log.Open(10);
    uint64_t fresh = log.NewPieceMark();
    EXPECT_FALSE(log.FirstChange(fresh));
    EXPECT_TRUE(log.FirstChange(old));
    EXPECT_FALSE(log.FirstChange(old));
    log.Close();
    EXPECT_FALSE(log.FirstChange(fresh));

    log.Open(10);
    EXPECT_TRUE(log.FirstChange(old));
    EXPECT_TRUE(log.FirstChange(fresh));
}

TEST(RewriteLog, RecordsBelowTheLimitAndIsSpoiledWhenItRunsOutOfRoom) {
    RewriteLog<int> log(2);
    log.Record(0, 1); // closed: nothing
    log.Open(5);
    log.Record(5, 2); // beyond the snapshot's length
    log.Record(1, 3);
    log.Record(2, 4);
    ASSERT_EQ(log.end() - log.begin(), 2);
    EXPECT_EQ(log.begin()->index, 1);
    EXPECT_EQ(log.begin()->old, 3);
    EXPECT_FALSE(log.Spoiled());
    log.Record(3, 5);
    EXPECT_TRUE(log.Spoiled());
    log.Open(5);
    EXPECT_FALSE(log.Spoiled());
    EXPECT_EQ(log.end() - log.begin(), 0);
}

} // namespace
