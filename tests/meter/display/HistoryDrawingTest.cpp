#include "HistoryDisplayFixture.h"

#include "meter/display/HistoryDrawing.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

namespace {

void ExpectEqualCurves(const HistoryDrawing::Curves& a, const HistoryDrawing::Curves& b) {
    EXPECT_EQ(a.shortTerm, b.shortTerm);
    EXPECT_EQ(a.momentary, b.momentary);
    EXPECT_EQ(a.truePeak, b.truePeak);
    EXPECT_EQ(a.pauses, b.pauses);
    EXPECT_EQ(a.slotStates, b.slotStates);
}

class HistoryDrawingTest : public HistoryDisplayTest {
protected:
    // The curves a fresh reduction of the history gives for `request`, loudness left at -100 without
    // `averages`.
    FreshCurves FreshCurvesOf(const HistoryReduction::Request& request, bool averages) {
        return FreshReduction(history, request.start, request.count, static_cast<size_t>(request.points),
                              {.shortTerm = averages && request.shortTerm,
                               .momentary = averages && request.momentary,
                               .truePeak = request.truePeak,
                               .slotStates = request.slotStates});
    }
};

} // namespace

// Both pictures, asked in a random order for random requests while slots are appended and rewritten (a live
// frame's newest column, an old stretch), hold what a fresh reduction gives, whichever way their curves were
// had (reduced afresh, only the changed points, copied from the other picture, or kept); and a request asked
// again without a change to the history writes nothing.
TEST_F(HistoryDrawingTest, EveryWayToTheCurvesGivesWhatAFreshReductionGives) {
    constexpr int64_t kLength = 200000;
    FillProgramme(history, kLength / 2);
    HistoryDrawing drawing;
    std::mt19937 random(31);
    auto pick = [&random](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    };
    HistoryReduction::Request requests[2];
    int32_t kept = 0;
    int32_t changedOnly = 0;
    for (int32_t step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        switch (pick(0, 5)) {
        case 0: { // new slots
            const int64_t size = history.Size();
            WriteProgramme(history, size, std::min(size + pick(1, 3000), kLength), kLength);
            break;
        }
        case 1: { // the newest slots written again
            const int64_t size = history.Size();
            RewriteProgramme(history, size - pick(1, 50), size, kLength, -0.1f);
            break;
        }
        case 2: { // an old stretch written again
            const int64_t first = pick(0, history.Size() - 1000);
            RewriteProgramme(history, first, first + pick(1, 1000), kLength, -0.2f);
            break;
        }
        default:
            break;
        }
        std::optional<SlotHistory::View> view;
        drawing.Open(&history, view);
        ASSERT_TRUE(view);
        const int64_t size = view->Size();
        const int32_t which = static_cast<int32_t>(pick(0, 1));
        HistoryReduction::Request& request = requests[which];
        // Mostly the same stretch as last time (a live frame or a drag of the other picture), now and then
        // another one, or the one the other picture asked for.
        const int64_t choice = pick(0, 9);
        if (choice == 0 || request.points == 0) {
            request.start = pick(0, size / 2);
            request.count = pick(1, size - request.start);
            request.points = static_cast<int32_t>(pick(1, 600));
            request.shortTerm = pick(0, 1) == 1;
            request.momentary = pick(0, 1) == 1;
            request.truePeak = pick(0, 1) == 1;
            request.slotStates = pick(0, 1) == 1;
        } else if (choice == 1 && requests[1 - which].points > 0) {
            request = requests[1 - which];
        }
        request.count = std::min(request.count, size - request.start);
        request.version = drawing.reduction.Version();
        const bool averages = pick(0, 3) != 0;
        HistoryDrawing::Picture& picture = which == 0 ? drawing.graph : drawing.overview;
        const uint64_t changesBefore = picture.changes;
        const bool written = drawing.Reduce(picture, *view, request, averages);
        EXPECT_EQ(written, picture.changes != changesBefore);
        kept += written ? 0 : 1;
        changedOnly += written && choice > 1 ? 1 : 0;
        ExpectEqualCurves(picture.curves, FreshCurvesOf(request, averages));
        // Asked again at once: nothing to write.
        EXPECT_FALSE(drawing.Reduce(picture, *view, request, averages));
    }
    // The sequence reached the ways that keep work.
    EXPECT_GT(kept, 10);
    EXPECT_GT(changedOnly, 10);
}
