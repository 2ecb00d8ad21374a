#include "HistoryProgramme.h"

#include "meter/display/HistoryReduction.h"
#include "meter/display/ResampleArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The five columns of a stretch of history, or of its resampling.
struct Columns {
    std::vector<float> shortTerm;
    std::vector<float> momentary;
    std::vector<float> truePeak;
    std::vector<int32_t> pauseFlags;
    std::vector<int32_t> slotStates;
};

// Every column of two resamplings equal.
void ExpectEqualColumns(const Columns& a, const Columns& b) {
    EXPECT_EQ(a.shortTerm, b.shortTerm);
    EXPECT_EQ(a.momentary, b.momentary);
    EXPECT_EQ(a.truePeak, b.truePeak);
    EXPECT_EQ(a.pauseFlags, b.pauseFlags);
    EXPECT_EQ(a.slotStates, b.slotStates);
}

Columns CopyOf(const SlotHistory::View& view, int64_t start, int64_t count) {
    Columns copy;
    auto take = [&](auto column, auto& out) {
        out.resize(static_cast<size_t>(count));
        column.Copy(start, count, out.data());
    };
    take(view.ShortTerm(), copy.shortTerm);
    take(view.Momentary(), copy.momentary);
    take(view.TruePeak(), copy.truePeak);
    take(view.PauseFlags(), copy.pauseFlags);
    take(view.SlotStates(), copy.slotStates);
    return copy;
}

void Update(HistoryReduction& reduction, SlotHistory& history) {
    const HistoryReduction::Changes changes = reduction.TakeChanges(history);
    const SlotHistory::View view = history.Read();
    reduction.Update(view, changes);
}

Columns ResampleAll(const HistoryReduction& reduction, const SlotHistory::View& view, int64_t start,
                    int64_t count, int32_t points) {
    const auto n = static_cast<size_t>(points);
    Columns r{std::vector<float>(n), std::vector<float>(n), std::vector<float>(n), std::vector<int32_t>(n),
              std::vector<int32_t>(n)};
    reduction.Resample(view, start, count, points,
                       {r.shortTerm.data(), r.momentary.data(), r.truePeak.data(), r.pauseFlags.data(),
                        r.slotStates.data()});
    return r;
}

// A loudness average of the reduction against the literal one (summed in float): equal when either is not a
// number or infinite, else within the float sum's rounding.
void ExpectSameAverage(float reduced, float literal) {
    if (std::isnan(literal)) {
        EXPECT_TRUE(std::isnan(reduced)) << reduced;
    } else if (std::isinf(literal)) {
        EXPECT_EQ(reduced, literal);
    } else {
        EXPECT_NEAR(reduced, literal, 1e-3);
    }
}

// The averages as documented: each point's run of slots summed in double precision in order, divided by its
// length, rounded to float.
std::vector<float> DoubleAverages(const std::vector<float>& values, int32_t points) {
    const auto count = static_cast<int64_t>(values.size());
    const double spacing =
        points > 1 ? static_cast<double>(count - 1) / (points - 1) : static_cast<double>(count - 1);
    std::vector<float> averages(static_cast<size_t>(points));
    for (int32_t d = 0; d < points; ++d) {
        const double position = points > 1 && d == points - 1 ? static_cast<double>(count - 1) : d * spacing;
        const auto first = static_cast<int64_t>(position);
        const int64_t end =
            std::max(std::min(static_cast<int64_t>(position + spacing), count - 1), first + 1);
        double sum = 0.0;
        for (int64_t i = first; i < end; ++i)
            sum += values[static_cast<size_t>(i)];
        averages[static_cast<size_t>(d)] = static_cast<float>(sum / static_cast<double>(end - first));
    }
    return averages;
}

// Compares the reduction's resampling of [start, start + count) with the literal resampling of a copy:
// maxima exactly, averages of the dropped-sample kind within the literal float sum's rounding and, where
// they are finite, equal to the ordered double-precision averages.
void ExpectMatchesLiteral(const HistoryReduction& reduction, const SlotHistory::View& view, int64_t start,
                          int64_t count, int32_t points) {
    SCOPED_TRACE(testing::Message() << "start " << start << " count " << count << " points " << points);
    const Columns copy = CopyOf(view, start, count);
    const Columns fast = ResampleAll(reduction, view, start, count, points);
    const auto n = static_cast<int32_t>(count);
    std::vector<float> literal(static_cast<size_t>(points));
    for (const bool shortTerm : {true, false}) {
        const std::vector<float>& values = shortTerm ? copy.shortTerm : copy.momentary;
        ResampleArray(values.data(), literal.data(), n, points, InterpolationKind::DropSample,
                      ResampleMode::Average);
        const std::vector<float>& reduced = shortTerm ? fast.shortTerm : fast.momentary;
        const std::vector<float> ordered = DoubleAverages(values, points);
        for (int32_t d = 0; d < points; ++d) {
            const auto i = static_cast<size_t>(d);
            SCOPED_TRACE(testing::Message() << (shortTerm ? "short-term " : "momentary ") << d);
            ExpectSameAverage(reduced[i], literal[i]);
            if (std::isfinite(ordered[i])) {
                ASSERT_EQ(reduced[i], ordered[i]);
            }
        }
    }
    ResampleArray(copy.truePeak.data(), literal.data(), n, points, InterpolationKind::DropSample,
                  ResampleMode::Maximum);
    EXPECT_EQ(fast.truePeak, literal);
    std::vector<int32_t> literalFlags(static_cast<size_t>(points));
    ResampleArrayMax(copy.pauseFlags.data(), literalFlags.data(), n, points);
    EXPECT_EQ(fast.pauseFlags, literalFlags);
    ResampleArrayMax(copy.slotStates.data(), literalFlags.data(), n, points);
    EXPECT_EQ(fast.slotStates, literalFlags);
}

// A stretch of history resampled to a number of points.
struct Span {
    int64_t start;
    int64_t count;
    int32_t points;
};

void ExpectSpansMatchLiteral(SlotHistory& history, std::initializer_list<Span> spans) {
    HistoryReduction reduction;
    Update(reduction, history);
    const SlotHistory::View view = history.Read();
    ASSERT_EQ(reduction.Size(), view.Size());
    for (const Span& span : spans)
        ExpectMatchesLiteral(reduction, view, span.start, span.count, span.points);
}

TEST(HistoryReduction, MatchesTheLiteralResamplingAtEveryRatioOfSlotsToPoints) {
    SlotHistory history;
    constexpr int64_t kLength = 400000;
    FillProgramme(history, kLength);
    ExpectSpansMatchLiteral(history, {
                                         {0, kLength, 475},     // the overview of the whole history
                                         {0, kLength, 1},       // one point reduces all but the last slot
                                         {12345, 6000, 475},    // about 12.6 slots per pixel
                                         {33, 300, 475},        // fewer slots than points
                                         {0, 1, 475},           // one slot
                                         {100, 2, 2},           // two slots, two points
                                         {kLength - 97, 97, 7}, // runs within one block at the end
                                         {31, 64, 3},           // runs across block edges
                                         {250000, 145000, 1000},
                                     });
}

// A long history, its programme shifted so that pauses, warm-up and gap begin and end inside blocks,
// resampled over spans that begin and end at every kind of place: inside a block, on a block's edge, on the
// edges of groups of blocks and of groups of groups, so that runs take whole entries at several levels.
TEST(HistoryReduction, MatchesTheLiteralResamplingAcrossEveryLevel) {
    SlotHistory history;
    constexpr int64_t kLength = 600000;
    constexpr int64_t kShift = 4111;
    history.Resize(0);
    for (int64_t i = 0; i < kLength; ++i)
        history.Write(i, ProgrammeSlot(i + kShift, kLength + kShift));
    constexpr int64_t kGroup = HistoryReduction::kBlockSlots * HistoryReduction::kGroupEntries;
    constexpr int64_t kGroupOfGroups = kGroup * HistoryReduction::kGroupEntries;
    ExpectSpansMatchLiteral(history, {
                                         {0, kLength, 475},
                                         {7, kLength - 7, 475},
                                         // one slot on each side of a group of groups
                                         {kGroupOfGroups - 1, kGroupOfGroups + 2, 2},
                                         {kGroupOfGroups - 1, kGroupOfGroups + 2, 3},
                                         {kGroup, 3 * kGroup + 1, 4},                 // runs of a group each
                                         {kGroupOfGroups, 3 * kGroupOfGroups + 1, 4}, // of a group of groups
                                         {kGroup + 5, 3 * kGroup, 4},
                                         {33, 16 * kGroup + 1, 17},
                                         {123457, 96001, 1000},
                                         {kLength - 20001, 20001, 475}, // the last, partial block and group
                                         {kLength - 200, 200, 475},     // fewer slots than points
                                         {299999, 64, 2},
                                         {100, 300000, 1},
                                     });
}

// Slots put in front of a history shift every slot against the history's segments: with a number that is
// not a multiple of a block, blocks lie across two segments and are read from both.
TEST(HistoryReduction, MatchesTheLiteralResamplingWithBlocksAcrossSegments) {
    SlotHistory history;
    constexpr int64_t kLength = 3 * HistorySegment::kSlots;
    constexpr int64_t kFront = 333;
    FillProgramme(history, kLength);
    history.Prepend(kFront);
    for (int64_t i = 0; i < kFront; ++i)
        history.Write(i, ProgrammeSlot(i + 77, kLength));
    // A loud true peak and a pause on both sides of a segment's edge (the first lies at slot
    // kSlots − kFront).
    SlotValues loud = ProgrammeSlot(5, 0);
    loud.truePeak = 2.0f;
    loud.pauseFlag = 1;
    constexpr int64_t kEdge = HistorySegment::kSlots - kFront;
    history.Write(kEdge - 3, loud);
    history.Write(kEdge + 2, loud);
    ExpectSpansMatchLiteral(history, {
                                         {0, kLength + kFront, 475},
                                         {kEdge - 40, 80, 3},
                                         {kEdge - 2, 4, 2},
                                         {kEdge - 100, 2 * HistorySegment::kSlots, 64},
                                     });
}

// A history's last block holds from one slot to a whole block, read four slots at a time and the rest one by
// one, in place or, where a prepend put it across two segments, from a copy: every such length reduces as
// the literal resampling does, its flags too where the last slot or the first differs from the rest.
TEST(HistoryReduction, MatchesTheLiteralResamplingForShortLastBlocks) {
    for (const int64_t front : {0, 29}) {
        for (int64_t length = 1; length <= 2 * HistoryReduction::kBlockSlots + 8; ++length) {
            SCOPED_TRACE(testing::Message() << "front " << front << " length " << length);
            if (length <= front)
                continue;
            SlotHistory history;
            FillProgramme(history, length - front);
            history.Prepend(front);
            // Paused but for the last slot, warming up in the first only: a part of the block holds other
            // flags than the rest.
            for (int64_t i = 0; i < length; ++i) {
                SlotValues values = ProgrammeSlot(i + 500, 0);
                values.pauseFlag = i + 1 < length ? 1 : 0;
                values.slotState = i == 0 ? SlotWarmingUp : SlotValid;
                history.Write(i, values);
            }
            ExpectSpansMatchLiteral(
                history,
                {{0, length, 1}, {0, length, 2}, {0, length, 3}, {0, length, static_cast<int32_t>(length)}});
        }
    }
}

// A history whose last slot is the last one its storage holds, alone in its block: a prepend that fills the
// directory's last entry brings the end there. Reducing a run that ends with that slot reads nothing beyond
// it (under AddressSanitizer a read of the place after it would fault).
TEST(HistoryReduction, ARunEndingAtTheEndOfTheStorageReadsNothingPastIt) {
    SlotHistory history;
    constexpr int64_t kSlots = HistorySegment::kSlots;
    FillProgramme(history, kSlots);
    // The front fills the directory's other entries and shifts the slots by a block less one.
    constexpr int64_t kFront =
        (HistoryDirectory::kInitialEntries - 1) * kSlots - (HistoryReduction::kBlockSlots - 1);
    ASSERT_TRUE(history.Prepend(kFront));
    constexpr int64_t kLength = kFront + kSlots;
    static_assert(kLength % HistoryReduction::kBlockSlots == 1);
    for (int64_t i = kLength - 100; i < kLength; ++i)
        history.Write(i, ProgrammeSlot(i, 0));
    ExpectSpansMatchLiteral(history, {{kLength - 100, 100, 2}, {kLength - 1, 1, 1}, {kLength - 70, 70, 70}});
}

// The reduction resamples every stretch of the view as one built afresh from the view does.
void ExpectEqualToAFreshReduction(const HistoryReduction& reduction, const SlotHistory::View& view) {
    HistoryReduction fresh;
    fresh.Update(view, {});
    ASSERT_EQ(reduction.Size(), view.Size());
    for (const int32_t points : {1, 50, 475}) {
        const Columns a = ResampleAll(reduction, view, 0, view.Size(), points);
        const Columns b = ResampleAll(fresh, view, 0, view.Size(), points);
        ExpectEqualColumns(a, b);
    }
}

// Sets the two loudness values of one slot.
void SetLoudness(SlotHistory& history, int64_t at, float shortTerm, float momentary) {
    SlotValues values = history.At(at);
    values.shortTerm = shortTerm;
    values.momentary = momentary;
    history.Write(at, values);
}

// Values beyond the finite ones reduce as the literal resampling's sums do: infinite where one sign of
// infinity is in the run, not a number where both are.
TEST(HistoryReduction, InfiniteLoudnessValuesReduceAsInTheLiteralResampling) {
    SlotHistory history;
    constexpr int64_t kLength = 40000;
    FillProgramme(history, kLength);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    SetLoudness(history, 5000, kInfinity, -kInfinity); // alone in its run
    SetLoudness(history, 20010, kInfinity, 0.0f);      // the two signs in one block of slots
    SetLoudness(history, 20020, -kInfinity, 0.0f);
    SetLoudness(history, 30100, 0.0f, kInfinity); // the two signs a group apart
    SetLoudness(history, 30700, 0.0f, -kInfinity);
    ExpectSpansMatchLiteral(history,
                            {
                                {0, kLength, 475},
                                {0, kLength, 37},
                                {0, kLength, 3},
                                {4990, 30, 2},
                                {5003, 100, 2}, // most of a block whose infinity lies outside the run
                                {30000, 1000, 1},
                            });
}

// A loudness value far beyond any measurement (a damaged state can bring one in) swamps the sums of its
// block and of every group above it; runs beside it, which take parts of those sums, reduce as if it were not
// there.
TEST(HistoryReduction, HugeLoudnessValuesLeaveTheRunsBesideThemExact) {
    SlotHistory history;
    constexpr int64_t kLength = 600000;
    FillProgramme(history, kLength);
    SetLoudness(history, 5, 1e30f, -20.0f);
    SetLoudness(history, 40, -20.0f, -3e38f);
    SetLoudness(history, 300, 1e30f, -20.0f); // two that cancel in their block's sum
    SetLoudness(history, 301, -1e30f, -20.0f);
    SetLoudness(history, kLength - 10, -20.0f, 1e20f);
    // Every span ends before or begins after the damaged slots.
    ExpectSpansMatchLiteral(history, {
                                         {302, kLength - 312, 475},
                                         {302, 100000, 7},
                                         {6, 34, 2},   // most of the first block, beside its damaged slot
                                         {41, 250, 2}, // most of the second block
                                         {kLength - 3000, 2990, 5},
                                     });
}

// The graph's loudness curves interpolate linearly between slots; from 32 slots per pixel on they come
// from exact averages, which stay within 0.05 LU of the interpolated ones on a programme.
TEST(HistoryReduction, AveragesStayWithinRoundingOfTheInterpolatedResampling) {
    SlotHistory history;
    constexpr int64_t kLength = 200000;
    history.Resize(0);
    for (int64_t i = 0; i < kLength; ++i) {
        SlotValues values = ProgrammeSlot(i, 0);
        history.Write(i, values);
    }
    HistoryReduction reduction;
    Update(reduction, history);
    const SlotHistory::View view = history.Read();
    for (const int32_t points : {475, 1000, 4000}) {
        const Columns copy = CopyOf(view, 0, kLength);
        std::vector<float> literal(static_cast<size_t>(points));
        ResampleArray(copy.shortTerm.data(), literal.data(), static_cast<int32_t>(kLength), points,
                      InterpolationKind::Linear, ResampleMode::Average);
        const std::vector<float> fast = ResampleAll(reduction, view, 0, kLength, points).shortTerm;
        for (int32_t d = 0; d < points; ++d)
            ASSERT_NEAR(fast[static_cast<size_t>(d)], literal[static_cast<size_t>(d)], 0.05)
                << points << " " << d;
    }
}

// Appends, rewrites, prepends and shrinks between updates leave the reduction equal to one built afresh.
TEST(HistoryReduction, IncrementalUpdatesEqualARebuild) {
    SlotHistory history;
    FillProgramme(history, 5000);
    HistoryReduction reduction;
    Update(reduction, history);

    struct Step {
        const char* what;
        void (*change)(SlotHistory&);
    };
    const Step steps[] = {
        {"append", [](SlotHistory& h) { WriteProgramme(h, 5000, 7777, 9000); }},
        {"rewrite",
         [](SlotHistory& h) {
             SlotValues loud = ProgrammeSlot(10, 0);
             loud.shortTerm = 5.0f;
             loud.truePeak = 3.0f;
             loud.pauseFlag = 1;
             loud.slotState = 7;
             h.Write(1234, loud);
             h.Write(40, loud);
         }},
        {"append with gap", [](SlotHistory& h) { h.Write(9100, ProgrammeSlot(3, 0)); }},
        {"prepend", [](SlotHistory& h) { h.Prepend(333); }},
        {"shrink and regrow",
         [](SlotHistory& h) {
             h.Resize(0);
             WriteProgramme(h, 0, 2500, 2500);
         }},
        {"rewrite after shrink",
         [](SlotHistory& h) {
             SlotValues quiet = ProgrammeSlot(0, 0);
             quiet.truePeak = -90.0f;
             for (int64_t i = 0; i < 2500; i += 3)
                 h.Write(i, quiet);
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(history);
        Update(reduction, history);
        ExpectEqualToAFreshReduction(reduction, history.Read());
    }
}

// A change of layout (a load's exchange, a prepend) that comes between a draw's reading of the changes and
// its view, or between its view and its update, leaves no blocks of the old layout beside slots of the new:
// the update, and the next draw's, equal a reduction built afresh from their views.
TEST(HistoryReduction, AChangeOfLayoutWithinADrawLeavesNoOldBlocks) {
    // A loaded history longer than the shown one, whose every slot differs from it; the exchange leaves the
    // old slots to it, which the view may still read.
    auto exchange = [](SlotHistory& history, SlotHistory& loaded) {
        SlotValues quiet = ProgrammeSlot(0, 0);
        quiet.shortTerm = quiet.momentary = -40.0f;
        quiet.pauseFlag = 0;
        for (int64_t i = 0; i < 6000; ++i)
            loaded.Write(i, quiet);
        history.Exchange(loaded);
    };
    struct Change {
        const char* what;
        std::function<void(SlotHistory&, SlotHistory&)> change;
    };
    const Change changes[] = {{"exchange", exchange},
                              {"prepend", [](SlotHistory& h, SlotHistory&) { h.Prepend(40); }}};
    for (const Change& change : changes) {
        for (const bool beforeView : {true, false}) {
            SCOPED_TRACE(std::string(change.what) + (beforeView ? " before the view" : " after the view"));
            SlotHistory loaded;
            SlotHistory history;
            FillProgramme(history, 5000);
            HistoryReduction reduction;
            Update(reduction, history);
            const HistoryReduction::Changes taken = reduction.TakeChanges(history);
            if (beforeView)
                change.change(history, loaded);
            {
                const SlotHistory::View view = history.Read();
                if (!beforeView)
                    change.change(history, loaded);
                reduction.Update(view, taken);
                ExpectEqualToAFreshReduction(reduction, view);
            }
            Update(reduction, history);
            ExpectEqualToAFreshReduction(reduction, history.Read());
        }
    }
}

// A resampling kept from before an update and brought up to date with ResampleChanged equals one made
// afresh: after a rewrite of the newest slots (a live column), one in the middle, one of a single slot inside
// a block, an append within the resampled stretch's last block, and two updates apart.
TEST(HistoryReduction, ChangedPointsBringAKeptResamplingUpToDate) {
    constexpr int64_t kLength = 300000;
    struct Case {
        const char* what;
        void (*change)(SlotHistory&);
        bool twoUpdates;
    };
    const Case cases[] = {
        {"newest column", [](SlotHistory& h) { WriteProgramme(h, kLength - 640, kLength, kLength + 7); },
         false},
        {"middle", [](SlotHistory& h) { WriteProgramme(h, 150000, 151000, kLength + 7); }, false},
        {"one slot",
         [](SlotHistory& h) {
             SlotValues loud = h.At(200005);
             loud.shortTerm = 10.0f;
             loud.truePeak = 5.0f;
             loud.pauseFlag = 1;
             h.Write(200005, loud);
         },
         false},
        {"append", [](SlotHistory& h) { WriteProgramme(h, kLength, kLength + 5, kLength + 5); }, false},
        {"two updates apart", [](SlotHistory& h) { WriteProgramme(h, 100, 200, kLength + 7); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlotHistory history;
        FillProgramme(history, kLength);
        HistoryReduction reduction;
        Update(reduction, history);
        for (const Span& span :
             {Span{0, kLength, 475}, Span{1000, kLength - 2000, 300}, Span{7, 99000, 64}}) {
            Columns kept = ResampleAll(reduction, history.Read(), span.start, span.count, span.points);
            const uint64_t keptVersion = reduction.Version();
            // The first point's run lies far from the changes: it is not written again.
            kept.shortTerm[0] = 1234.0f;
            if (c.twoUpdates)
                Update(reduction, history);
            c.change(history);
            Update(reduction, history);
            if (c.twoUpdates) {
                WriteProgramme(history, 300, 400, kLength + 9);
                Update(reduction, history);
            }
            const SlotHistory::View view = history.Read();
            reduction.ResampleChanged(view, span.start, span.count, span.points,
                                      {kept.shortTerm.data(), kept.momentary.data(), kept.truePeak.data(),
                                       kept.pauseFlags.data(), kept.slotStates.data()},
                                      keptVersion);
            const Columns fresh = ResampleAll(reduction, view, span.start, span.count, span.points);
            if (!c.twoUpdates) {
                EXPECT_EQ(kept.shortTerm[0], 1234.0f);
                kept.shortTerm[0] = fresh.shortTerm[0];
            }
            ExpectEqualColumns(kept, fresh);
        }
    }
}

// A run that ends inside a block takes its part of the block as the block's sums less those of the slots
// after its end, so a rewrite after the end, in the same block, changes the run's average in its last bits
// (tiny values whose bits a sum of a million drops make it show in a float). The point is reduced again.
TEST(HistoryReduction, ARewriteAfterARunsEndInItsBlockReducesThePointAgain) {
    SlotHistory history;
    for (int64_t i = 0; i < 64; ++i) {
        SlotValues values = ProgrammeSlot(i, 0);
        if (i < 21)
            values.shortTerm = values.momentary = 1e-5f * static_cast<float>(1 + i % 7);
        else if (i < 32)
            values.shortTerm = values.momentary = 1e6f - 0.37f * static_cast<float>(i);
        history.Write(i, values);
    }
    HistoryReduction reduction;
    Update(reduction, history);
    // Four points over 64 slots: the first reduces slots 0 to 20, most of the first block.
    Columns kept = ResampleAll(reduction, history.Read(), 0, 64, 4);
    const float before = kept.shortTerm[0];
    const uint64_t version = reduction.Version();
    SlotValues rewritten = history.At(22);
    rewritten.shortTerm = rewritten.momentary = 3.3e-5f;
    history.Write(22, rewritten);
    Update(reduction, history);
    const SlotHistory::View view = history.Read();
    reduction.ResampleChanged(view, 0, 64, 4,
                              {kept.shortTerm.data(), kept.momentary.data(), kept.truePeak.data(),
                               kept.pauseFlags.data(), kept.slotStates.data()},
                              version);
    const Columns fresh = ResampleAll(reduction, view, 0, 64, 4);
    ASSERT_NE(fresh.shortTerm[0], before); // the fixture shows the dependence
    EXPECT_EQ(kept.shortTerm, fresh.shortTerm);
    EXPECT_EQ(kept.momentary, fresh.momentary);
}

// Two curves hold the same values to the bit (not-a-number included).
template <typename T>
void ExpectSameBits(const std::vector<T>& a, const std::vector<T>& b, const char* what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(std::memcmp(&a[i], &b[i], sizeof(T)), 0)
            << what << " point " << i << ": " << a[i] << " " << b[i];
}

// A resampling kept over many updates, each brought up to date with ResampleChanged as a display does, stays
// equal to a fresh one through whatever happens to the history between: rewrites near and far, appends into
// the last block and beyond, prepends that put blocks across segments, shrinks, a load's exchange, another
// history, updates that change nothing, and two changes between two resamplings. The spans take whole
// histories, their ends, runs shorter than a block and fewer slots than points.
TEST(HistoryReduction, KeptResamplingsStayEqualToFreshOnesThroughAnyChanges) {
    std::mt19937 random(20261213);
    auto uniform = [&](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    };
    SlotHistory history;
    SlotHistory other;
    FillProgramme(history, 30000);
    FillProgramme(other, 31000);
    SlotHistory* source = &history;
    HistoryReduction reduction;
    Update(reduction, *source);
    auto slot = [&](int64_t i) {
        SlotValues values = ProgrammeSlot(i + uniform(0, 5000), 0);
        switch (uniform(0, 12)) {
        case 0:
            values.shortTerm = 1e30f;
            break;
        case 1:
            values.momentary = std::numeric_limits<float>::infinity();
            break;
        case 2:
            values.shortTerm = std::numeric_limits<float>::quiet_NaN();
            break;
        case 3:
            values.truePeak = 6.0f;
            break;
        case 4:
            values.pauseFlag = 1 - values.pauseFlag;
            break;
        case 5:
            values.slotState = static_cast<int32_t>(uniform(0, 3));
            break;
        default:
            break;
        }
        return values;
    };
    auto change = [&] {
        const int64_t size = source->Size();
        switch (uniform(0, 9)) {
        case 0:
        case 1: { // the newest column rewritten
            const int64_t first = std::max<int64_t>(size - uniform(1, 700), 0);
            for (int64_t i = first; i < size; ++i)
                source->Write(i, slot(i));
            break;
        }
        case 2: { // a stretch anywhere
            const int64_t first = uniform(0, size - 1);
            for (int64_t i = first; i < std::min(size, first + uniform(1, 100)); ++i)
                source->Write(i, slot(i));
            break;
        }
        case 3:
            source->Write(uniform(0, size - 1), slot(0));
            break;
        case 4: { // appended, maybe past a gap
            const int64_t end = size + uniform(1, 90);
            for (int64_t i = uniform(0, 1) ? end - 1 : size; i < end; ++i)
                source->Write(i, slot(i));
            break;
        }
        case 5:
            source->Prepend(uniform(1, 100));
            break;
        case 6:
            source->Resize(size - uniform(1, 40));
            break;
        case 7: // a load: the history read takes the slots built aside
            source->Exchange(source == &history ? other : history);
            break;
        case 8:
            source = source == &history ? &other : &history;
            break;
        default:
            break; // nothing
        }
    };
    struct Kept {
        Span span;
        Columns curves;
        uint64_t version = 0;
    };
    std::vector<Kept> kept;
    auto curvesOf = [](Columns& c) {
        return HistoryReduction::Curves{c.shortTerm.data(), c.momentary.data(), c.truePeak.data(),
                                        c.pauseFlags.data(), c.slotStates.data()};
    };
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int64_t size = reduction.Size();
        // A request changes now and then (the display resamples afresh then); one that no longer fits does.
        if (kept.empty() || uniform(0, 30) == 0) {
            kept.clear();
            for (const Span& span :
                 {Span{0, size, 475}, Span{size - 1000, 1000, 300}, Span{size - uniform(1, 200), 0, 64},
                  Span{uniform(0, size / 2), 5000, 1}, Span{uniform(0, size / 2), uniform(1, 40), 7}}) {
                Span s = span;
                s.start = std::clamp<int64_t>(s.start, 0, size - 1);
                s.count = s.count > 0 ? std::min(s.count, size - s.start) : size - s.start;
                kept.push_back({s, ResampleAll(reduction, source->Read(), s.start, s.count, s.points),
                                reduction.Version()});
            }
        }
        for (int changes = uniform(1, 6) == 1 ? 2 : 1; changes > 0; --changes) {
            change();
            Update(reduction, *source);
        }
        const SlotHistory::View view = source->Read();
        for (Kept& k : kept) {
            Span& s = k.span;
            if (s.start + s.count > view.Size()) {
                s.start = 0;
                s.count = view.Size();
                k.curves = ResampleAll(reduction, view, s.start, s.count, s.points);
            } else {
                SCOPED_TRACE(testing::Message()
                             << "start " << s.start << " count " << s.count << " points " << s.points);
                reduction.ResampleChanged(view, s.start, s.count, s.points, curvesOf(k.curves), k.version);
                const Columns fresh = ResampleAll(reduction, view, s.start, s.count, s.points);
                ExpectSameBits(k.curves.shortTerm, fresh.shortTerm, "short-term");
                ExpectSameBits(k.curves.momentary, fresh.momentary, "momentary");
                ExpectSameBits(k.curves.truePeak, fresh.truePeak, "true peak");
                ExpectSameBits(k.curves.pauseFlags, fresh.pauseFlags, "pause");
                ExpectSameBits(k.curves.slotStates, fresh.slotStates, "slot state");
            }
            k.version = reduction.Version();
        }
    }
}

} // namespace
