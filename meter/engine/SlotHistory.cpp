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
      slotStates(new std::atomic<int32_t>[static_cast<size_t>(capacity_)]) {}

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
        Store(*storage_, index, values);
        return;
    }
    Storage& storage = Reserve(index + 1, size, 0);
    FillGaps(storage, size, index);
    Store(storage, index, values);
    size_.store(index + 1, std::memory_order_release);
}

void SlotHistory::Prepend(int64_t count) {
    if (count <= 0)
        return;
    const int64_t size = Size();
    Storage& storage = Reserve(size + count, size, count);
    FillGaps(storage, 0, count);
    size_.store(size + count, std::memory_order_release);
}

void SlotHistory::Resize(int64_t newSize) {
    const int64_t size = Size();
    if (newSize > size) {
        Storage& storage = Reserve(newSize, size, 0);
        FillGaps(storage, size, newSize);
    }
    size_.store(std::max<int64_t>(newSize, 0), std::memory_order_release);
}

void SlotHistory::Store(Storage& s, int64_t index, const SlotValues& values) {
    constexpr auto relaxed = std::memory_order_relaxed;
    s.momentary[index].store(values.momentary, relaxed);
    s.shortTerm[index].store(values.shortTerm, relaxed);
    s.truePeak[index].store(values.truePeak, relaxed);
    s.pauseFlags[index].store(values.pauseFlag, relaxed);
    s.slotStates[index].store(values.slotState, relaxed);
}

void SlotHistory::FillGaps(Storage& storage, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i)
        Store(storage, i, kGap);
}

SlotHistory::Storage& SlotHistory::Reserve(int64_t size, int64_t keep, int64_t shift) {
    Storage& old = *storage_;
    if (size <= old.capacity) {
        // Moves within the storage, last slot first, so nothing is overwritten before it was moved.
        for (int64_t i = keep - 1; shift > 0 && i >= 0; --i)
            Store(old, i + shift, At(i));
        return old;
    }
    auto grown = std::make_unique<Storage>(std::max({size, 2 * old.capacity, kMinimumCapacity}));
    for (int64_t i = 0; i < keep; ++i)
        Store(*grown, i + shift, At(i));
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
