// The audio thread's per-sample feeding of the history displays allocates nothing: counted by replacing
// the global allocation functions of this test program.

#include "HistoryDisplayFixture.h"
#include "tests/AllocationCounter.h"

namespace {

using allocation_counter::allocations;
using allocation_counter::counting;

using HistoryFeeding = HistoryDisplayTest;

TEST_F(HistoryFeeding, UpdateHistoryAllocatesNothing) {
    // The count sees allocations at all.
    counting = true;
    int* volatile probe = new int(1); // a volatile pointer, so the compiler cannot drop the pair
    delete probe;
    counting = false;
    ASSERT_EQ(allocations, 1);
    allocations = 0;

    AttachGraph();
    AttachOverview();
    AttachLabels();
    FillProgramme(history, 3000);
    Update();
    DrawAll();
    for (const int32_t mode : {1, 2, 3}) {
        SetMode(mode);
        counting = true;
        for (int64_t position = 0; position < 200000; ++position) {
            graph->UpdateHistory(position, &history);
            overview->UpdateHistory(position, &history);
        }
        counting = false;
        EXPECT_EQ(allocations, 0) << mode;
        DrawAll();
    }
}

} // namespace
