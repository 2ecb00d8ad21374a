#include "meter/engine/SlotHistory.h"

#include <algorithm>

namespace {

constexpr int64_t kMinimumCapacity = 1024;

} // namespace

SlotHistory::Storage::Storage(int64_t capacity_)
    : capacity(capacity_), momentary(new std::atomic<float>[static_cast<size_t>(capacity_)]),
      shortTerm(new std::atomic<float>[static_cast<size_t>(capacity_)]),
      truePeak(new std::atomic<float>[static_cast<size_t>(capacity_)]),
      pauseFlags(new std::atomic<int32_t>[static_cast<size_t>(capacity_)]),
      slotStates(new std::atomic<int32_t>[static_cast<size_t>(capacity_)]) {
    // Every slot holds a valid value from the start: a view may pair new storage with a length that an
    // earlier storage had (the length may have shrunk meanwhile, so not all of it is copied).
    for (int64_t i = 0; i < capacity; ++i)
        Store(i, kGap);
}

void SlotHistory::Storage::Store(int64_t index, const SlotValues& values) {
    constexpr auto relaxed = std::memory_order_relaxed;
    momentary[index].store(values.momentary, relaxed);
    shortTerm[index].store(values.shortTerm, relaxed);
    truePeak[index].store(values.truePeak, relaxed);
    pauseFlags[index].store(values.pauseFlag, relaxed);
    slotStates[index].store(values.slotState, relaxed);
}

SlotHistory::SlotHistory()
    : storage_(std::make_unique<Storage>(kMinimumCapacity)), published_(storage_.get()) {}

SlotHistory::~SlotHistory() = default;

SlotValues SlotHistory::At(int64_t index) const {
    const Storage& s = *storage_;
    constexpr auto relaxed = std::memory_order_relaxed;
    return {s.momentary[index].load(relaxed), s.shortTerm[index].load(relaxed),
            s.truePeak[index].load(relaxed), s.pauseFlags[index].load(relaxed),
            s.slotStates[index].load(relaxed)};
}

void SlotHistory::Write(int64_t index, const SlotValues& values) {
    const int64_t size = Size();
    if (index < size) {
        storage_->Store(index, values);
        MarkRewritten(index);
        return;
    }
    Storage& storage = Reserve(index + 1, size, 0);
    FillGaps(storage, size, index);
    storage.Store(index, values);
    size_.store(index + 1, std::memory_order_release);
}

void SlotHistory::Prepend(int64_t count) {
    if (count <= 0)
        return;
    const int64_t size = Size();
    Reserve(size + count, size, count);
    size_.store(size + count, std::memory_order_release);
    layoutGeneration_.fetch_add(1, std::memory_order_release);
}

void SlotHistory::Resize(int64_t newSize) {
    const int64_t size = Size();
    if (newSize > size) {
        Storage& storage = Reserve(newSize, size, 0);
        FillGaps(storage, size, newSize);
    }
    size_.store(std::max<int64_t>(newSize, 0), std::memory_order_release);
    if (newSize < size)
        layoutGeneration_.fetch_add(1, std::memory_order_release);
}

void SlotHistory::MarkRewritten(int64_t index) {
    // Slots beyond what 32 bits hold (more than a year of history) count as a change of layout.
    if (index >= 0xFFFFFFFF) {
        layoutGeneration_.fetch_add(1, std::memory_order_release);
        return;
    }
    const auto slot = static_cast<uint64_t>(index);
    uint64_t old = rewritten_.load(std::memory_order_relaxed);
    uint64_t widened;
    do {
        // Released after the values, so a reader that takes the range sees them.
        widened = (std::min(old >> 32, slot) << 32) | std::max(old & 0xFFFFFFFFu, slot);
    } while (!rewritten_.compare_exchange_weak(old, widened, std::memory_order_release,
                                               std::memory_order_relaxed));
}

SlotHistory::RewrittenRange SlotHistory::TakeRewritten() {
    const uint64_t range = rewritten_.exchange(kNoneRewritten, std::memory_order_acq_rel);
    return {static_cast<int64_t>(range >> 32), static_cast<int64_t>(range & 0xFFFFFFFFu)};
}

void SlotHistory::FillGaps(Storage& storage, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i)
        storage.Store(i, kGap);
}

SlotHistory::Storage& SlotHistory::Reserve(int64_t size, int64_t keep, int64_t shift) {
    Storage& old = *storage_;
    if (size <= old.capacity) {
        // Moves within the storage, last slot first, so nothing is overwritten before it was moved.
        for (int64_t i = keep - 1; shift > 0 && i >= 0; --i)
            old.Store(i + shift, At(i));
        FillGaps(old, 0, shift);
        return old;
    }
    auto grown = std::make_unique<Storage>(std::max({size, 2 * old.capacity, kMinimumCapacity}));
    for (int64_t i = 0; i < keep; ++i)
        grown->Store(i + shift, At(i));
    // Complete before it is published: a view may pair it with the current length at once.
    published_.store(grown.get(), std::memory_order_seq_cst);
    retired_.push_back(std::move(storage_));
    storage_ = std::move(grown);
    // A view that is open may still read retired storage; once none is, no view can reach it any more.
    if (openViews_.load(std::memory_order_seq_cst) == 0)
        retired_.clear();
    return *storage_;
}

SlotHistory::View::View(const SlotHistory& history) : history_(history) {
    history_.openViews_.fetch_add(1, std::memory_order_seq_cst);
    // The length first: storage published before a length is at least that long.
    size_ = history_.size_.load(std::memory_order_acquire);
    storage_ = history_.published_.load(std::memory_order_seq_cst);
}

SlotHistory::View::~View() {
    history_.openViews_.fetch_sub(1, std::memory_order_seq_cst);
}
