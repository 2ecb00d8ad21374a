#pragma once

#include "meter/engine/EngineEnums.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The values of one 10 ms history slot.
struct SlotValues {
    float momentary = -100.0f; // momentary loudness, LUFS
    float shortTerm = -100.0f; // short-term loudness, LUFS
    float truePeak = -100.0f;  // true peak, dBTP
    int32_t pauseFlag = 1;     // 1 paused, 0 measured
    int32_t slotState = SlotEmpty;
};

// One column of a history as a reader sees it: a length and the storage that belong together.
template <typename T> class HistoryColumn {
public:
    HistoryColumn(const std::atomic<T>* data, int64_t size) : data_(data), size_(size) {}
    int64_t Size() const { return size_; }
    T operator[](int64_t index) const { return data_[index].load(std::memory_order_relaxed); }
    // Copies `count` values from `first` on into `out`; the range lies within the length.
    void Copy(int64_t first, int64_t count, T* out) const {
        for (int64_t i = 0; i < count; ++i)
            out[i] = data_[first + i].load(std::memory_order_relaxed);
    }

private:
    const std::atomic<T>* data_;
    int64_t size_;
};

// The five 10 ms histories (momentary, short-term and true-peak values, pause flags, slot states), which
// always have one common length.
//
// One writer at a time (the audio thread, or whoever holds the plug-in lock) writes, appends, prepends and
// shrinks; readers on other threads take a View without any lock. A view pins the storage it read: the
// storage never moves while a view uses it, because growth copies into new storage and keeps the old one
// until no view is open, and a shrink only lowers the length. A view's length and storage therefore always
// belong together for as long as the view lives; values inside it may be rewritten meanwhile (each element is
// read whole). Growth is the only allocation and happens in geometric steps.
class SlotHistory {
    // Fixed-capacity columns, all slots gaps at first; replaced by larger storage when the history outgrows
    // them.
    struct Storage {
        explicit Storage(int64_t capacity);
        void Store(int64_t index, const SlotValues& values);
        int64_t capacity;
        std::unique_ptr<std::atomic<float>[]> momentary;
        std::unique_ptr<std::atomic<float>[]> shortTerm;
        std::unique_ptr<std::atomic<float>[]> truePeak;
        std::unique_ptr<std::atomic<int32_t>[]> pauseFlags;
        std::unique_ptr<std::atomic<int32_t>[]> slotStates;
    };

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
    // Overwrites the slot below the length; at or beyond it, first appends gap slots up to the index.
    void Write(int64_t index, const SlotValues& values);
    // Inserts `count` gap slots at the front (nothing when count is not positive).
    void Prepend(int64_t count);
    // Sets the length; new slots are gaps. Shrinking keeps the storage for later growth.
    void Resize(int64_t size);

    // For a reader that keeps values derived from the slots and brings them up to date incrementally. The
    // layout generation changes with every prepend and every shrink (slots moved or dropped). Slots rewritten
    // below the length are gathered into one range until a reader takes it; appended slots show in the
    // length. A single reader takes the range; a rewrite is never lost between two takes (at worst a range
    // comes out wider than needed).
    struct RewrittenRange {
        int64_t first = 0;
        int64_t last = -1; // empty when last < first
    };
    uint64_t LayoutGeneration() const { return layoutGeneration_.load(std::memory_order_acquire); }
    RewrittenRange TakeRewritten();

    // Reader side: a pinned snapshot of the length and the storage.
    class View {
    public:
        explicit View(const SlotHistory& history);
        ~View();
        View(const View&) = delete;
        View& operator=(const View&) = delete;

        int64_t Size() const { return size_; }
        HistoryColumn<float> Momentary() const { return {storage_->momentary.get(), size_}; }
        HistoryColumn<float> ShortTerm() const { return {storage_->shortTerm.get(), size_}; }
        HistoryColumn<float> TruePeak() const { return {storage_->truePeak.get(), size_}; }
        HistoryColumn<int32_t> PauseFlags() const { return {storage_->pauseFlags.get(), size_}; }
        HistoryColumn<int32_t> SlotStates() const { return {storage_->slotStates.get(), size_}; }

    private:
        const SlotHistory& history_;
        int64_t size_;
        const Storage* storage_;
    };

    View Read() const { return View(*this); }

private:
    void FillGaps(Storage& storage, int64_t from, int64_t to);
    // Makes room for `size` slots, copying the first `keep` slots to offset `shift` of new storage if it
    // grows.
    Storage& Reserve(int64_t size, int64_t keep, int64_t shift);

    std::unique_ptr<Storage> storage_;
    std::atomic<const Storage*> published_;
    std::atomic<int64_t> size_{0};
    void MarkRewritten(int64_t index);

    mutable std::atomic<int32_t> openViews_{0};
    std::atomic<uint64_t> layoutGeneration_{0};
    // The rewritten range: first slot in the high 32 bits, last slot in the low ones (empty: first > last).
    static constexpr uint64_t kNoneRewritten = 0xFFFFFFFF00000000u;
    std::atomic<uint64_t> rewritten_{kNoneRewritten};
    std::vector<std::unique_ptr<Storage>> retired_;
};
