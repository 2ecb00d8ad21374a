#include "meter/engine/InstructionSet.h"

#include <gtest/gtest.h>

namespace {

TEST(InstructionSet, TheBaselineAlwaysRuns) {
    EXPECT_TRUE(ProcessorRuns(InstructionSet::Baseline));
}

// The choice is the widest set that the processor runs, and a processor that runs a set runs the narrower
// ones (each set's features include those of the one before).
TEST(InstructionSet, TheBestSetIsTheWidestThatRuns) {
    InstructionSet widest = InstructionSet::Baseline;
    bool narrowerRuns = true;
    for (const InstructionSet set : kInstructionSets) {
        const bool runs = ProcessorRuns(set);
        EXPECT_TRUE(narrowerRuns || !runs) << static_cast<int>(set);
        narrowerRuns = runs;
        if (runs)
            widest = set;
    }
    EXPECT_EQ(BestInstructionSet(), widest);
}

} // namespace
