// Beyond the growth of the engine's histories and stores, the meter's process call allocates nothing, also
// through a relocation's reset and after a standard changed between blocks: counted by replacing this
// program's allocation functions.
#include "MeterFixture.h"
#include "tests/AllocationCounter.h"

#include "meter/display/MeterParameters.h"

namespace {

using MeterAllocation = MeterTest;

TEST_F(MeterAllocation, ProcessingAllocatesNothingOnceTheHistoriesHaveRoom) {
    ASSERT_EQ(allocation_counter::CountedProbeAllocations(), 1);

    Prepare();
    meter->transport.playing = true;
    Play(2.0, -20.0);
    // All that follows stays within the first segment of the histories (41 s) and of the block stores, and
    // within the first leaves of the range and gating multisets.
    meter->hostCalls.reserve(1000);
    meter->callsDuringProcess.reserve(1000);
    auto measured = [&](double seconds) {
        for (int32_t block = 0; block < static_cast<int32_t>(seconds * 48000 / 512); ++block) {
            Fill(512, [](double) { return -18.0; });
            allocation_counter::Counting() = true;
            meter->Process(inputs, outputs, 512);
            allocation_counter::Counting() = false;
        }
    };
    measured(3.0);
    EXPECT_EQ(allocation_counter::Allocations(), 0) << "measuring";
    // A relocation with Auto Reset: the full reset at the next played sample.
    meter->Locate(48000.0 * 30);
    measured(1.0);
    EXPECT_EQ(allocation_counter::Allocations(), 0) << "reset";
    // A standard that arrives with a block (its restart takes the wall clock's origin, whose first use may
    // load the time zone, so the second change is counted).
    SetParameter(kParamLoudnessStandard, 6);
    allocation_counter::Counting() = true;
    SetParameter(kParamLoudnessStandard, 0);
    allocation_counter::Counting() = false;
    measured(1.0);
    EXPECT_EQ(allocation_counter::Allocations(), 0) << "standard";
}

} // namespace
