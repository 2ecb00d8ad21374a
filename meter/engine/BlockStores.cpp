#include "meter/engine/BlockStores.h"

#include "meter/engine/ListRoom.h"

#include <algorithm>
#include <new>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// Room for the segment list of about four days before it grows (a list of pointers only).
constexpr size_t kInitialEntries = 1024;

// The one segment of gaps that every gap entry of every store points at; nothing writes it.
BlockStore::Segment& GapSegment() {
    static BlockStore::Segment gap;
    return gap;
}

} // namespace

BlockStore::BlockStore() {
    entries_.reserve(kInitialEntries);
    segments_.ReserveLists(kInitialEntries);
    // One segment from the start: the first minutes allocate nothing on the audio thread.
    entries_.push_back(&GapSegment());
    Writable(0);
}

BlockStore::~BlockStore() = default;

int64_t BlockStore::Write(int64_t index, float value) {
    if (index < 0)
        return 0;
    const int64_t gaps = std::max<int64_t>(index - size_, 0);
    if (index >= size_)
        Resize(index + 1);
    else if (log_)
        log_->Record(index, At(index));
    Writable(static_cast<size_t>(index >> kShift)).values[index & kMask].store(value, relaxed);
    return gaps;
}

bool BlockStore::Reserve(int64_t index) {
    if (index < 0)
        return true;
    const auto entry = static_cast<size_t>(index >> kShift);
    if (!RoomFor(entries_, entry + 1))
        return false;
    const bool held = entry < entries_.size() && entries_[entry] != &GapSegment();
    return held || segments_.Reserve();
}

void BlockStore::Resize(int64_t size) {
    size = std::max<int64_t>(size, 0);
    if (size < size_) {
        // A save's snapshot of the places dropped no longer holds.
        if (log_)
            log_->Spoil();
        // Places at or beyond the size are always gaps, so that growth has nothing to fill: whole segments by
        // pointing at the gap segment.
        for (int64_t at = size; at < size_;) {
            const int64_t within = at & kMask;
            const auto entry = static_cast<size_t>(at >> kShift);
            Segment* segment = entries_[entry];
            if (within == 0 && segment != &GapSegment()) {
                entries_[entry] = &GapSegment();
                segments_.GiveBack(segment);
            } else if (segment != &GapSegment()) {
                for (int64_t i = within; i < kBlocks; ++i)
                    segment->values[i].store(0.0f, relaxed);
            }
            at += kBlocks - within;
        }
    }
    const auto needed = static_cast<size_t>((size + kMask) >> kShift);
    if (entries_.size() < needed)
        entries_.resize(needed, &GapSegment());
    size_ = size;
}

std::vector<float> BlockStore::Values() const {
    std::vector<float> values(static_cast<size_t>(size_));
    for (int64_t b = 0; b < size_; ++b)
        values[static_cast<size_t>(b)] = At(b);
    return values;
}

int64_t BlockStore::AllocatedBytes() const {
    return segments_.AllocatedBytes() + static_cast<int64_t>(entries_.capacity() * sizeof(Segment*));
}

void BlockStore::Swap(BlockStore& other) {
    entries_.swap(other.entries_);
    segments_.Swap(other.segments_);
    std::swap(size_, other.size_);
    if (log_)
        log_->Spoil();
}

BlockStore::Segment& BlockStore::Writable(size_t entry) {
    Segment* segment = entries_[entry];
    if (segment != &GapSegment())
        return *segment;
    // A reader that copied the list before a shrink may still read a spare: its values are rewritten, its
    // storage stays.
    segment = segments_.Take([](Segment& spare) {
        for (int64_t i = 0; i < kBlocks; ++i)
            spare.values[i].store(0.0f, relaxed);
    });
    // Only a store being built (new, or aside for a load) gets here without a Reserve: a failure may throw.
    if (!segment)
        throw std::bad_alloc();
    entries_[entry] = segment;
    return *segment;
}
