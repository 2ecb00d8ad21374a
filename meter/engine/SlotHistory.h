#pragma once

#include "meter/engine/EngineEnums.h"
#include "meter/engine/RewriteLog.h"
#include "meter/engine/SegmentPool.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The values of one 10 ms history slot.
struct SlotValues {
    float momentary = -100.0f; // momentary loudness, LUFS
    float shortTerm = -100.0f; // short-term loudness, LUFS
    float truePeak = -100.0f;  // true peak, dBTP
    int32_t pauseFlag = 1;     // 1 paused, 0 measured
    int32_t slotState = SlotEmpty;
};

// A fixed-size piece of the five history columns: 2^12 slots (about 41 seconds of 10 ms slots, 80 KiB), small
// enough that allocating one costs the audio thread well under a millisecond. A new segment holds gaps only.
struct HistorySegment {
    static constexpr int kShift = 12;
    static constexpr int64_t kSlots = int64_t{1} << kShift;
    static constexpr int64_t kMask = kSlots - 1;

    HistorySegment();
    void Store(int64_t at, const SlotValues& values);
    SlotValues Load(int64_t at) const;

    std::atomic<float> momentary[kSlots];
    std::atomic<float> shortTerm[kSlots];
    std::atomic<float> truePeak[kSlots];
    std::atomic<int32_t> pauseFlags[kSlots];
    std::atomic<int32_t> slotStates[kSlots];
};

// Where the slots of a history lie: slot i is at place i + offset of the segments, taken in order. Published
// whole and never changed afterwards, except that entries are appended or pointed at other segments.
struct HistoryDirectory {
    // Entries of a new history's directory: about 46 hours of slots before it grows.
    static constexpr int64_t kInitialEntries = 4096;
    // The most entries a directory takes (2^40 slots, centuries of history): beyond, a history does not grow.
    static constexpr int64_t kMaxEntries = int64_t{1} << 28;
    static constexpr int64_t kMaxSlots = kMaxEntries * HistorySegment::kSlots;

    // A directory of `capacity` entries, or null when the memory cannot be had.
    static std::unique_ptr<HistoryDirectory> Make(int64_t capacity);
    explicit HistoryDirectory(int64_t capacity);
    int64_t offset = 0;
    int64_t capacity;
    std::unique_ptr<std::atomic<HistorySegment*>[]> entries;
};

// One column of a history as a reader sees it: a length and the storage that belong together.
template <typename T> class HistoryColumn {
public:
    using Column = std::atomic<T> (HistorySegment::*)[HistorySegment::kSlots];

    HistoryColumn(const HistoryDirectory* directory, Column column, int64_t size)
        : directory_(directory), column_(column), size_(size) {}
    int64_t Size() const { return size_; }
    T operator[](int64_t index) const {
        const int64_t at = index + directory_->offset;
        return (Segment(at)->*column_)[at & HistorySegment::kMask].load(std::memory_order_relaxed);
    }
    // Asks the processor to fetch the value at `index` (within the length) ahead of a read.
    void Prefetch(int64_t index) const {
        const int64_t at = index + directory_->offset;
        __builtin_prefetch(&(Segment(at)->*column_)[at & HistorySegment::kMask]);
    }
    // The values from `first` on that lie side by side in storage, at most `count` of them (at least one
    // while count is positive): where they begin, each to be read with a relaxed load, and how many.
    std::pair<const std::atomic<T>*, int64_t> Stretch(int64_t first, int64_t count) const {
        const int64_t at = first + directory_->offset;
        const int64_t within = at & HistorySegment::kMask;
        return {(Segment(at)->*column_) + within, std::min(count, HistorySegment::kSlots - within)};
    }
    // Copies `count` values from `first` on into `out`; the range lies within the length.
    void Copy(int64_t first, int64_t count, T* out) const {
        while (count > 0) {
            const auto [values, run] = Stretch(first, count);
            // Unrolled: a copy of a few dozen values spends as much on the loop as on the values.
#pragma GCC unroll 8
            for (int64_t i = 0; i < run; ++i)
                out[i] = values[i].load(std::memory_order_relaxed);
            out += run;
            first += run;
            count -= run;
        }
    }

private:
    const HistorySegment* Segment(int64_t at) const {
        return directory_->entries[at >> HistorySegment::kShift].load(std::memory_order_acquire);
    }

    const HistoryDirectory* directory_;
    Column column_;
    int64_t size_;
};

// The five 10 ms histories (momentary, short-term and true-peak values, pause flags, slot states), which
// always have one common length.
//
// One writer at a time (the audio thread, or whoever holds the plug-in lock) writes, appends, prepends and
// shrinks; readers on other threads take a View without any lock. The slots lie in fixed-size segments that
// never move and are kept until the history is destroyed, so growth allocates one segment at a time and
// copies no slots. Stretches of gaps share one constant gap segment, so a far jump ahead or a long prepend
// costs a pointer per segment, not a store per slot. A view pins the directory of segments it read: a
// directory that growth or a prepend replaced is kept until no view is open, and a shrink only lowers the
// length. A view's length and storage therefore always belong together for as long as the view lives; values
// inside it may be rewritten meanwhile (each element is read whole). Only growth and prepends allocate: a
// segment, a directory, and the writer's lists that keep them. Growth that cannot be had (no memory) throws
// nothing: the history keeps its slots and length, and the call answers false.
class SlotHistory {
public:
    // The gap fill: −100 in the three histories, pause flag 1, SlotEmpty.
    static constexpr SlotValues kGap{};

    SlotHistory();
    ~SlotHistory();
    SlotHistory(const SlotHistory&) = delete;
    SlotHistory& operator=(const SlotHistory&) = delete;

    // Writer side.
    int64_t Size() const { return size_.load(std::memory_order_relaxed); }
    SlotValues At(int64_t index) const;
    // Overwrites the slot below the length; at or beyond it, first appends gap slots up to the index. A
    // negative index writes nothing. False when nothing was written.
    bool Write(int64_t index, const SlotValues& values);
    // Inserts `count` gap slots at the front (nothing when count is not positive). False when the history
    // could not grow.
    bool Prepend(int64_t count);
    // Sets the length; new slots are gaps. Shrinking keeps the storage for later growth. False when the
    // history could not grow.
    bool Resize(int64_t size);
    // Exchanges the slots with another history (a load's, built aside), for the views: they see either the
    // old slots or the new ones, each with its own length. The old storage then belongs to `other`, which
    // must outlive every view opened before the exchange: once HasOpenViews answers false, none is open.
    void Exchange(SlotHistory& other);
    bool HasOpenViews() const { return openViews_.load(std::memory_order_seq_cst) != 0; }
    // Bytes of the segments and directories this history holds.
    int64_t AllocatedBytes() const;

    // For a reader that keeps values derived from the slots and brings them up to date incrementally. The
    // layout generation changes with every prepend, shrink and exchange (slots moved, dropped or replaced):
    // it is odd while the layout changes and even again once the change is done, so a reader that reads one
    // even generation before it takes a view and again after knows that the view holds that generation's
    // layout. Slots rewritten below the length are gathered into one range until a reader takes it; appended
    // slots show in the length. A single reader takes the range; a rewrite is never lost between two takes
    // (at worst a range comes out wider than needed).
    struct RewrittenRange {
        int64_t first = 0;
        int64_t last = -1; // empty when last < first
    };
    uint64_t LayoutGeneration() const { return layoutGeneration_.load(std::memory_order_acquire); }
    // While `log` is open, every rewrite of a slot below its limit first records the slot's old values (a
    // save that copies the slots without the plug-in lock puts them back; a change of layout shows in the
    // generation).
    void AttachLog(RewriteLog<SlotValues>* log) { log_ = log; }
    RewrittenRange TakeRewritten();

    // Reader side: a pinned snapshot of the length and the storage.
    class View {
    public:
        explicit View(const SlotHistory& history);
        ~View();
        View(const View&) = delete;
        View& operator=(const View&) = delete;

        int64_t Size() const { return size_; }
        HistoryColumn<float> Momentary() const { return {directory_, &HistorySegment::momentary, size_}; }
        HistoryColumn<float> ShortTerm() const { return {directory_, &HistorySegment::shortTerm, size_}; }
        HistoryColumn<float> TruePeak() const { return {directory_, &HistorySegment::truePeak, size_}; }
        HistoryColumn<int32_t> PauseFlags() const { return {directory_, &HistorySegment::pauseFlags, size_}; }
        HistoryColumn<int32_t> SlotStates() const { return {directory_, &HistorySegment::slotStates, size_}; }

    private:
        // Whether `directory` holds entries for `size` slots.
        static bool Covers(const HistoryDirectory* directory, int64_t size);

        const SlotHistory& history_;
        int64_t size_;
        const HistoryDirectory* directory_;
    };

    View Read() const { return View(*this); }

private:
    // The segment of entry `entry` that may be written: a gap entry first gets a segment of its own. Null
    // when no segment can be had.
    HistorySegment* Writable(int64_t entry);
    // Makes the directory hold `count` entries; new ones are gaps. False (nothing changed) when it cannot.
    bool EnsureEntries(int64_t count);
    // Makes the places [from, to) of the segments gaps: whole segments by pointing at the gap segment. The
    // directory already holds the entries of the places.
    void FillGaps(int64_t from, int64_t to);
    // Makes `next` the directory that views read, keeping the one it replaces while a view may read it. The
    // list of retired directories has room for it.
    void Publish(std::unique_ptr<HistoryDirectory> next);

    HistorySegment* const gap_;
    std::unique_ptr<HistoryDirectory> directory_;
    int64_t entriesUsed_ = 0;
    SegmentPool<HistorySegment> segments_; // spares: segments that no entry of directory_ holds
    std::vector<std::unique_ptr<HistoryDirectory>> retired_;
    std::atomic<const HistoryDirectory*> published_;
    std::atomic<int64_t> size_{0};
    void MarkRewritten(int64_t index);
    // Around every change of layout: the generation is odd between the two.
    void BeginLayoutChange();
    void EndLayoutChange();

    RewriteLog<SlotValues>* log_ = nullptr;
    mutable std::atomic<int32_t> openViews_{0};
    std::atomic<uint64_t> layoutGeneration_{0};
    // The rewritten range: first slot in the high 32 bits, last slot in the low ones (empty: first > last).
    static constexpr uint64_t kNoneRewritten = 0xFFFFFFFF00000000u;
    std::atomic<uint64_t> rewritten_{kNoneRewritten};
};
