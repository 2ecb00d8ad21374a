// The audio thread's per-sample feeding of the history displays allocates nothing: counted by replacing
// the global allocation functions of this test program.

#include "HistoryDisplayFixture.h"
#include "tests/AllocationCounter.h"

namespace {

using HistoryFeeding = HistoryDisplayTest;

TEST_F(HistoryFeeding, UpdateHistoryAllocatesNothing) {
    // The count sees allocation_counter::Allocations() at all.
    ASSERT_EQ(allocation_counter::CountedProbeAllocations(), 1);

    AttachGraph();
    AttachOverview();
    AttachLabels();
    FillProgramme(history, 3000);
    Update();
    DrawAll();
    for (const int32_t mode : {1, 2, 3}) {
        SetMode(mode);
        allocation_counter::Counting() = true;
        for (int64_t position = 0; position < 200000; ++position) {
            graph->UpdateHistory(position, &history);
            overview->UpdateHistory(position, &history);
        }
        allocation_counter::Counting() = false;
        EXPECT_EQ(allocation_counter::Allocations(), 0) << mode;
        DrawAll();
    }
}

} // namespace
