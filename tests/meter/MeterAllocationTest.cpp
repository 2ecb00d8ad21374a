// Beyond the growth of the engine's histories and stores, the meter's process call allocates nothing, also
// through a relocation's reset and after a standard changed between blocks; growth that cannot be had throws
// nothing out of it. Counted and refused by replacing this program's allocation functions.
#include "MeterFixture.h"
#include "tests/AllocationCounter.h"

#include "meter/display/MeterParameters.h"
#include "meter/engine/BlockStores.h"
#include "meter/engine/SlotHistory.h"
#include "meter/engine/SortedPowers.h"

#include <sys/resource.h>

namespace {

class MeterAllocation : public MeterTest {
protected:
    // Room for the headless host's records, which the count must leave out.
    void GiveTheHostCallsRoom() {
        meter->hostCalls.reserve(1000);
        meter->callsDuringProcess.reserve(1000);
    }
};

TEST_F(MeterAllocation, ProcessingAllocatesNothingOnceTheHistoriesHaveRoom) {
    ASSERT_EQ(allocation_counter::CountedProbeAllocations(), 1);

    Prepare();
    meter->transport.playing = true;
    Play(2.0, -20.0);
    // All that follows stays within the first segment of the histories (41 s) and of the block stores, and
    // within the first leaves of the range and gating multisets; what is counted is the rest of the call.
    GiveTheHostCallsRoom();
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

// Pages the calling thread touched for the first time (minor faults) so far.
int64_t FirstTouchedPages() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The first process call after the host set processing up (a new session, or a new rate) allocates nothing
// and first touches no more pages than the call after it: the windows' rings for the rate, megabytes at high
// rates, were made and written where the host prepared processing.
TEST_F(MeterAllocation, FirstCallAfterSetUpCostsWhatTheNextOneDoes) {
    constexpr double kRate = 192000;
    // Within a few pages of the next call's count; a ring of the 3 s window at this rate alone is 1125 pages.
    constexpr int64_t kPageSlack = 64;
    const struct {
        const char* setUp;
        bool playedBefore;
    } cases[] = {{"a new session", false}, {"a new rate in a running session", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setUp);
        meter = std::make_unique<Corvane_Loudness_Meter>();
        meter->transport.playing = true;
        if (c.playedBefore) {
            Prepare();
            Play(1.0, -20.0);
        }
        Prepare(kRate);
        GiveTheHostCallsRoom();
        int64_t allocations[2] = {};
        int64_t pages[2] = {};
        for (int call = 0; call < 2; ++call) {
            Fill(512, [](double) { return -20.0; });
            const int64_t pagesBefore = FirstTouchedPages();
            allocation_counter::Counting() = true;
            meter->Process(inputs, outputs, 512);
            allocation_counter::Counting() = false;
            pages[call] = FirstTouchedPages() - pagesBefore;
            allocations[call] = allocation_counter::Allocations();
            allocation_counter::Allocations() = 0;
        }
        EXPECT_EQ(allocations[0], 0);
        EXPECT_EQ(allocations[1], 0);
        EXPECT_LE(pages[0], pages[1] + kPageSlack) << "the first call touched " << pages[0] << " new pages";
        EXPECT_EQ(meter->analyzer.shortTermWindow.length, 576000) << "the call measured at the new rate";
    }
}

// Refuses every allocation of the calling thread while it lives.
struct NoMemory {
    NoMemory() { allocation_counter::Failing() = true; }
    ~NoMemory() { allocation_counter::Failing() = false; }
};

TEST(HistoryWithoutMemory, GrowthThatCannotBeHadKeepsTheSlots) {
    ASSERT_THROW(
        {
            NoMemory none;
            (void)new int(1);
        },
        std::bad_alloc)
        << "the switch refuses allocations";
    SlotHistory history;
    ASSERT_TRUE(history.Write(10, {1, 2, 3, 0, SlotValid}));
    {
        NoMemory none;
        EXPECT_TRUE(history.Write(HistorySegment::kSlots - 1, {4, 5, 6, 0, SlotValid}))
            << "in the first segment";
        EXPECT_FALSE(history.Write(HistorySegment::kSlots, {4, 5, 6, 0, SlotValid})) << "needs a segment";
        EXPECT_FALSE(history.Write(5000 * HistorySegment::kSlots, SlotHistory::kGap)) << "needs a directory";
        EXPECT_FALSE(history.Prepend(10)) << "needs a directory";
        EXPECT_FALSE(history.Resize(5000 * HistorySegment::kSlots));
    }
    EXPECT_EQ(history.Size(), HistorySegment::kSlots);
    EXPECT_EQ(history.At(10).momentary, 1.0f);
    EXPECT_TRUE(history.Write(HistorySegment::kSlots + 5, SlotHistory::kGap));
    EXPECT_EQ(history.Size(), HistorySegment::kSlots + 6);
}

// Room that cannot be had leaves the contents as they are; room made before lets the writes, the removals and
// the shrinks that follow allocate nothing.
TEST(StoresWithoutMemory, RoomIsMadeBeforeTheWritesOrNotAtAll) {
    BlockStore store;
    store.Write(3, 1.0f);
    {
        NoMemory none;
        EXPECT_TRUE(store.Reserve(BlockStore::kBlocks - 1)) << "in the first segment";
        EXPECT_FALSE(store.Reserve(BlockStore::kBlocks)) << "needs a segment";
        EXPECT_FALSE(store.Reserve(5000 * BlockStore::kBlocks)) << "needs a longer list";
    }
    EXPECT_EQ(store.Values(), (std::vector<float>{0, 0, 0, 1}));
    ASSERT_TRUE(store.Reserve(2 * BlockStore::kBlocks));
    {
        NoMemory none;
        EXPECT_EQ(store.Write(2 * BlockStore::kBlocks, 2.0f), 2 * BlockStore::kBlocks - 4);
        store.Resize(0);
        EXPECT_EQ(store.Write(0, 3.0f), 0) << "a segment freed by the shrink serves again";
    }
    EXPECT_EQ(store.Values(), (std::vector<float>{3}));

    // Equal values split every full leaf in halves: the leaves of the start take the most insertions they
    // promise without memory.
    SortedPowers powers;
    int64_t inserted = 0;
    {
        NoMemory none;
        while (powers.ReserveInsert()) {
            powers.Insert(0.5f);
            ++inserted;
        }
        EXPECT_GE(inserted, 1000);
        while (powers.RemoveFirstEqual(0.5f)) {
        }
        EXPECT_TRUE(powers.ReserveInsert()) << "the emptied leaves wait as spares";
        powers.Insert(0.25f);
        powers.Clear();
    }
    EXPECT_EQ(powers.Size(), 0);
    powers.Insert(0.75f);
    EXPECT_EQ(powers.Values(), std::vector<float>{0.75f});
}

TEST_F(MeterAllocation, HistoriesThatCannotGrowKeepMeasuringWithoutThrowing) {
    Prepare();
    meter->transport.playing = true;
    Play(4.0, -20.0);
    // The histories need memory past their first segment (41 s); the stores' spare room lasts the run.
    GiveTheHostCallsRoom();
    const LoudnessAnalyzer& a = meter->analyzer;
    const double shortTerm = a.shortTermLoudness;
    for (int32_t block = 0; block < 50 * 48000 / 512; ++block) {
        Fill(512, [](double) { return -20.0; });
        NoMemory none;
        ASSERT_NO_THROW(meter->Process(inputs, outputs, 512));
    }
    EXPECT_EQ(a.histories.Size(), HistorySegment::kSlots);
    EXPECT_EQ(a.momentaryBlockPowers.Size(), 540) << "the stores measure on";
    EXPECT_NEAR(a.shortTermLoudness, shortTerm, 0.01);
    Play(1.0, -20.0);
    EXPECT_EQ(a.histories.Size(), 5500) << "with memory again the histories catch up";
    EXPECT_EQ(a.histories.At(4500).pauseFlag, 1) << "what could not be stored is a gap";
}

// Once the gating multisets' first leaves are full, a 100 ms step without memory is measured and stored
// nowhere: the block stores and the multisets stay consistent with each other, and grow on with memory again.
TEST_F(MeterAllocation, BlockStepsWithoutRoomAreSkippedWhole) {
    Prepare();
    meter->transport.playing = true;
    Play(4.0, -20.0);
    GiveTheHostCallsRoom();
    const LoudnessAnalyzer& a = meter->analyzer;
    // The range multiset holds each counted short-term power beside what it held before the first count.
    const double rangeBeside = static_cast<double>(a.rangePowers.Size()) - a.rangeCount;
    auto consistent = [&a, rangeBeside] {
        EXPECT_EQ(a.shortTermBlockPowers.Size(), a.momentaryBlockPowers.Size());
        EXPECT_EQ(a.gatingPowers.Size() + a.gatingZeros, a.momentaryBlockPowers.Size());
        EXPECT_EQ(static_cast<double>(a.rangePowers.Size()) - a.rangeCount, rangeBeside);
    };
    for (int32_t block = 0; block < 240 * 48000 / 512; ++block) {
        Fill(512, [](double) { return -20.0; });
        NoMemory none;
        ASSERT_NO_THROW(meter->Process(inputs, outputs, 512));
    }
    const int64_t stored = a.momentaryBlockPowers.Size();
    EXPECT_GT(stored, 1000);
    EXPECT_LT(stored, 2400) << "steps were skipped";
    consistent();
    Play(1.0, -20.0);
    EXPECT_EQ(a.momentaryBlockPowers.Size(), 2450) << "with memory again the stores catch up";
    EXPECT_EQ(a.momentaryBlockPowers.At(2400), 0.0f) << "what could not be stored is a gap";
    consistent();
}

} // namespace
