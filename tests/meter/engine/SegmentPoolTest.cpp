/*
 * Checks how SegmentPool reuses pieces. A piece given back is handed out again by Take, which runs
 * the reset callback on it, while a newly made piece is not reset. Reserve makes a spare only when
 * none is there, AllocatedBytes then stays at one piece's size, and Swap moves the spares to the
 * other pool.
 */
#include "meter/engine/SegmentPool.h"

#include <gtest/gtest.h>

namespace {

struct Piece {
    // 7 marks a piece that was never reset; the test's reset callback sets it to 0.
    int value = 7;
};

TEST(SegmentPool, ASpareGivenBackIsTakenAgainAndResetWhileANewPieceIsNot) {
    SegmentPool<Piece> pool;
    int resets = 0;
    auto reset = [&resets](Piece& piece) {
        piece.value = 0;
        ++resets;
    };
    Piece* first = pool.Take(reset);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 7);
    EXPECT_EQ(resets, 0);
    EXPECT_FALSE(pool.HasSpare());

    first->value = 3;
    pool.GiveBack(first);
    EXPECT_TRUE(pool.HasSpare());
    EXPECT_EQ(pool.Take(reset), first);
    EXPECT_EQ(first->value, 0);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(pool.AllocatedBytes(), static_cast<int64_t>(sizeof(Piece)));
}

TEST(SegmentPool, AReserveMakesTheNextTakeAllocateNothingAndSwapExchangesThePieces) {
    SegmentPool<Piece> pool;
    ASSERT_TRUE(pool.Reserve());
    ASSERT_TRUE(pool.Reserve()); // a spare is there already: no second piece
    EXPECT_EQ(pool.AllocatedBytes(), static_cast<int64_t>(sizeof(Piece)));
    // Take without a callback hands out the reserved spare, so no second piece is allocated.
    Piece* reserved = pool.Take();
    EXPECT_EQ(pool.AllocatedBytes(), static_cast<int64_t>(sizeof(Piece)));

    SegmentPool<Piece> other;
    pool.GiveBack(reserved);
    pool.Swap(other);
    EXPECT_FALSE(pool.HasSpare());
    EXPECT_EQ(pool.AllocatedBytes(), 0);
    EXPECT_EQ(other.Take(), reserved);
}

} // namespace
