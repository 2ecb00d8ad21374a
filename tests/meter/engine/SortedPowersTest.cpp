#include "meter/engine/SortedPowers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace {

// The multiset against a sorted vector under the same operations: equal contents in equal order (so the
// signed zeros too), equal ranks, elements and sums, through splits and emptied leaves.
TEST(SortedPowers, FollowsASortedVectorThroughInsertionsAndRemovals) {
    std::mt19937 random(7);
    for (const int64_t preloaded : {0, 1000}) {
        SCOPED_TRACE(preloaded);
        SortedPowers powers;
        std::vector<float> reference;
        std::uniform_real_distribution<float> level(0, 1);
        for (int64_t i = 0; i < preloaded; ++i)
            reference.push_back(level(random));
        std::sort(reference.begin(), reference.end());
        powers.AssignSorted(reference.data(), static_cast<int64_t>(reference.size()));
        // A few values that repeat, signed zeros and infinity beside values spread out.
        const float repeated[] = {0.0f, -0.0f, 0.25f, 0.5f, std::numeric_limits<float>::infinity()};
        for (int step = 0; step < 20000; ++step) {
            const float value = random() % 3 == 0 ? repeated[random() % 5] : level(random);
            // Growing, then shrinking to nothing, then growing again.
            const bool insert = (step / 5000) % 2 == 0 ? random() % 4 != 0 : random() % 4 == 0;
            if (insert) {
                powers.Insert(value);
                reference.insert(std::lower_bound(reference.begin(), reference.end(), value), value);
            } else {
                const float removed =
                    random() % 2 == 0 || reference.empty() ? value : reference[random() % reference.size()];
                const auto found = std::lower_bound(reference.begin(), reference.end(), removed);
                const bool present = found != reference.end() && *found == removed;
                if (present)
                    reference.erase(found);
                ASSERT_EQ(powers.RemoveFirstEqual(removed), present);
            }
            ASSERT_EQ(powers.Size(), static_cast<int64_t>(reference.size()));
            const float x = level(random);
            ASSERT_EQ(powers.CountNotAbove(x),
                      std::upper_bound(reference.begin(), reference.end(), x) - reference.begin());
            if (!reference.empty()) {
                const auto rank = static_cast<int64_t>(random() % reference.size());
                ASSERT_EQ(powers.At(rank), reference[static_cast<size_t>(rank)]);
                double sum = 0;
                for (size_t i = static_cast<size_t>(rank); i < reference.size(); ++i)
                    sum += reference[i];
                if (std::isfinite(sum))
                    ASSERT_NEAR(powers.SumFrom(rank), sum, 1e-9 * std::max(1.0, sum));
                else
                    ASSERT_EQ(powers.SumFrom(rank), sum);
            }
        }
        const std::vector<float> values = powers.Values();
        ASSERT_EQ(values.size(), reference.size());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(std::signbit(values[i]), std::signbit(reference[i])) << i;
        EXPECT_EQ(values, reference);
    }
}

TEST(SortedPowers, NaNNeverEntersAndClearEmpties) {
    SortedPowers powers;
    powers.Insert(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(powers.Size(), 0);
    EXPECT_EQ(powers.CountNotAbove(1), 0);
    EXPECT_FALSE(powers.RemoveFirstEqual(1));
    for (int i = 0; i < 1000; ++i)
        powers.Insert(static_cast<float>(i));
    powers.Clear();
    EXPECT_EQ(powers.Size(), 0);
    EXPECT_EQ(powers.SumFrom(0), 0);
    powers.Insert(2);
    EXPECT_EQ(powers.Values(), std::vector<float>{2});
}

// A save that copies without the lock logs each leaf once, before its first change after the snapshot; a
// second save that copies under the lock meanwhile takes a snapshot of its own, which must not start the
// logging afresh: a second record of a leaf would hold values of a later moment, and with another count.
TEST(SortedPowers, ASnapshotWhileTheLogIsOpenKeepsEachLeafsFirstRecord) {
    SortedPowers powers;
    RewriteLog<SortedPowers::LeafCopy> log(8);
    powers.AttachLog(&log);
    for (int i = 1; i <= 10; ++i)
        powers.Insert(static_cast<float>(i));
    const std::vector<SortedPowers::LeafEntry> snapshot = powers.Leaves();
    log.Open(std::numeric_limits<int64_t>::max());
    powers.Insert(5.5f);
    powers.Leaves(); // the second save, under the lock
    powers.Insert(0.5f);
    ASSERT_EQ(log.end() - log.begin(), 1);
    const SortedPowers::LeafCopy& logged = log.begin()->old;
    EXPECT_EQ(logged.leaf, snapshot[0].leaf);
    ASSERT_EQ(logged.count, snapshot[0].count);
    EXPECT_EQ(std::vector<float>(logged.values, logged.values + logged.count),
              (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

} // namespace
