#include "meter/engine/MeasurementSnapshot.h"

#include "meter/engine/LoudnessAnalyzer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The snapshot's values as a save writes them, one store after another, 4 bytes a value, without counts.
std::vector<uint8_t> Written(const MeasurementSnapshot& snapshot) {
    std::vector<uint8_t> bytes;
    auto put = [&bytes](auto value) {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof value);
    };
    snapshot.ForEachColumn([&put](const auto& column) {
        for (int64_t i = 0; i < column.Size(); ++i)
            put(column[i]);
    });
    snapshot.ForEachBlockPower(0, put);
    snapshot.ForEachBlockPower(1, put);
    snapshot.ForEachRangePower(put);
    return bytes;
}

MeasurementSnapshot::Placement PlacementOf(const MeasurementSnapshot& snapshot) {
    MeasurementSnapshot::Placement placement;
    placement.columnStride = snapshot.Slots() * 4;
    placement.blocks[0] = MeasurementSnapshot::kColumns * placement.columnStride;
    placement.blocks[1] = placement.blocks[0] + snapshot.BlockCount(0) * 4;
    placement.range = placement.blocks[1] + snapshot.BlockCount(1) * 4;
    return placement;
}

// Bytes written after the audio thread rewrote slots, blocks (twice, and one that held a power just below 0)
// and the range multiset's leaves (the second of them too, whose values begin past the first's) hold, once
// the save's logs are put back, what a copy at the snapshot's moment holds.
TEST(MeasurementSnapshot, PutsBackTheValuesOfItsMomentIntoBytesWrittenLater) {
    LoudnessAnalyzer analyzer(nullptr);
    SaveLogs logs;
    logs.AttachTo(analyzer);
    analyzer.histories.Resize(0);
    analyzer.momentaryBlockPowers.Resize(0);
    analyzer.shortTermBlockPowers.Resize(0);
    for (int64_t i = 0; i < 4; ++i) {
        const float value = -20.0f - static_cast<float>(i);
        analyzer.histories.Write(i, SlotValues{value, value - 1, value + 17, 0, SlotValid});
        analyzer.momentaryBlockPowers.Write(i, i == 1 ? -1e-9f : 1.0f + static_cast<float>(i));
        analyzer.shortTermBlockPowers.Write(i, 10.0f + static_cast<float>(i));
    }
    std::vector<float> range(300);
    for (size_t i = 0; i < range.size(); ++i)
        range[i] = static_cast<float>(i);
    analyzer.rangePowers.AssignSorted(range.data(), static_cast<int64_t>(range.size()));
    ASSERT_GT(analyzer.rangePowers.Leaves().size(), 1u);

    const MeasurementSnapshot snapshot(analyzer);
    const std::vector<uint8_t> atTheMoment = Written(snapshot);
    logs.Open(snapshot.Slots(), {snapshot.BlockCount(0), snapshot.BlockCount(1)});
    analyzer.histories.Write(1, SlotValues{-10.0f, -11.0f, -1.0f, 1, SlotWarmingUp});
    analyzer.histories.Write(1, SlotValues{-5.0f, -6.0f, -2.0f, 0, SlotValid});
    analyzer.momentaryBlockPowers.Write(1, 7.0f);
    analyzer.momentaryBlockPowers.Write(2, 8.0f);
    analyzer.momentaryBlockPowers.Write(2, 9.0f);
    analyzer.shortTermBlockPowers.Write(0, 1.0f);
    analyzer.rangePowers.Insert(250.5f);
    analyzer.rangePowers.RemoveFirstEqual(3.0f);
    SaveLogs::Rewrites rewrites;
    ASSERT_FALSE(logs.Close(&rewrites));

    std::vector<uint8_t> later = Written(snapshot);
    ASSERT_EQ(later.size(), atTheMoment.size());
    EXPECT_NE(later, atTheMoment);
    snapshot.PutBack(rewrites, PlacementOf(snapshot), later.data());
    EXPECT_EQ(later, atTheMoment);
}

} // namespace
