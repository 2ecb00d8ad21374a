#include "meter/engine/SlotHistory.h"

#include "meter/engine/ListRoom.h"

#include <new>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// The one segment of gaps that every gap entry of every history points at; nothing writes it.
HistorySegment& GapSegment() {
    static HistorySegment gap;
    return gap;
}

} // namespace

HistorySegment::HistorySegment() {
    for (int64_t at = 0; at < kSlots; ++at)
        Store(at, SlotHistory::kGap);
}

void HistorySegment::Store(int64_t at, const SlotValues& values) {
    momentary[at].store(values.momentary, relaxed);
    shortTerm[at].store(values.shortTerm, relaxed);
    truePeak[at].store(values.truePeak, relaxed);
    pauseFlags[at].store(values.pauseFlag, relaxed);
    slotStates[at].store(values.slotState, relaxed);
}

SlotValues HistorySegment::Load(int64_t at) const {
    return {momentary[at].load(relaxed), shortTerm[at].load(relaxed), truePeak[at].load(relaxed),
            pauseFlags[at].load(relaxed), slotStates[at].load(relaxed)};
}

std::unique_ptr<HistoryDirectory> HistoryDirectory::Make(int64_t capacity) {
    if (capacity > kMaxEntries)
        return nullptr;
    std::unique_ptr<HistoryDirectory> directory(new (std::nothrow) HistoryDirectory(capacity));
    if (!directory || !directory->entries)
        return nullptr;
    return directory;
}

HistoryDirectory::HistoryDirectory(int64_t capacity_)
    : capacity(capacity_),
      entries(new (std::nothrow) std::atomic<HistorySegment*>[static_cast<size_t>(capacity_)]) {}

SlotHistory::SlotHistory()
    : gap_(&GapSegment()), directory_(std::make_unique<HistoryDirectory>(HistoryDirectory::kInitialEntries)),
      published_(directory_.get()) {
    if (!directory_->entries)
        throw std::bad_alloc();
    // One segment from the start: the first minutes of history allocate nothing on the audio thread.
    EnsureEntries(1);
    Writable(0);
}

SlotHistory::~SlotHistory() = default;

SlotValues SlotHistory::At(int64_t index) const {
    const int64_t at = index + directory_->offset;
    return directory_->entries[at >> HistorySegment::kShift].load(relaxed)->Load(at & HistorySegment::kMask);
}

bool SlotHistory::Write(int64_t index, const SlotValues& values) {
    // There is no slot before the first: a negative index would land before the directory's first entry.
    if (index < 0 || index >= HistoryDirectory::kMaxSlots)
        return false;
    const int64_t size = Size();
    const int64_t at = index + directory_->offset;
    if (!EnsureEntries((at >> HistorySegment::kShift) + 1))
        return false;
    // Places beyond the length are no slots yet: making them gaps changes nothing a reader sees.
    if (index >= size)
        FillGaps(size + directory_->offset, at);
    else if (log_)
        log_->Record(index, At(index));
    HistorySegment* segment = Writable(at >> HistorySegment::kShift);
    if (!segment)
        return false;
    segment->Store(at & HistorySegment::kMask, values);
    if (index >= size)
        size_.store(index + 1, std::memory_order_release);
    else
        MarkRewritten(index);
    return true;
}

bool SlotHistory::Prepend(int64_t count) {
    if (count <= 0)
        return true;
    const int64_t size = Size();
    const int64_t offset = directory_->offset; // always within the first segment
    if (count > HistoryDirectory::kMaxSlots)
        return false;
    const int64_t added =
        offset >= count ? 0 : (count - offset + HistorySegment::kMask) >> HistorySegment::kShift;
    auto next = HistoryDirectory::Make(std::max(directory_->capacity, entriesUsed_ + added));
    if (!next || !RoomForOneMore(retired_))
        return false;
    // The places before the first slot become the first new slots; whole gap segments go in front of them
    // for the rest. No slot moves, so a view of the old directory still reads its own slots.
    FillGaps(std::max<int64_t>(offset - count, 0), offset);
    next->offset = offset + added * HistorySegment::kSlots - count;
    for (int64_t e = 0; e < added; ++e)
        next->entries[e].store(gap_, relaxed);
    for (int64_t e = 0; e < entriesUsed_; ++e)
        next->entries[added + e].store(directory_->entries[e].load(relaxed), relaxed);
    entriesUsed_ += added;
    BeginLayoutChange();
    Publish(std::move(next));
    size_.store(size + count, std::memory_order_release);
    EndLayoutChange();
    return true;
}

void SlotHistory::Exchange(SlotHistory& other) {
    const int64_t size = Size();
    const int64_t otherSize = other.Size();
    BeginLayoutChange();
    // A view reads the length before the directory: the shorter length first covers both directories, the
    // new length only after the new directory.
    size_.store(std::min(size, otherSize), std::memory_order_release);
    std::swap(directory_, other.directory_);
    std::swap(entriesUsed_, other.entriesUsed_);
    segments_.Swap(other.segments_);
    retired_.swap(other.retired_);
    published_.store(directory_.get(), std::memory_order_seq_cst);
    other.published_.store(other.directory_.get(), std::memory_order_seq_cst);
    size_.store(otherSize, std::memory_order_release);
    other.size_.store(size, std::memory_order_release);
    EndLayoutChange();
    rewritten_.store(kNoneRewritten, std::memory_order_release);
}

bool SlotHistory::Resize(int64_t newSize) {
    const int64_t size = Size();
    if (newSize > size) {
        const int64_t end = newSize + directory_->offset;
        if (newSize > HistoryDirectory::kMaxSlots ||
            !EnsureEntries(((end - 1) >> HistorySegment::kShift) + 1))
            return false;
        FillGaps(size + directory_->offset, end);
    }
    if (newSize >= size) {
        size_.store(newSize, std::memory_order_release);
        return true;
    }
    BeginLayoutChange();
    size_.store(std::max<int64_t>(newSize, 0), std::memory_order_release);
    EndLayoutChange();
    return true;
}

void SlotHistory::BeginLayoutChange() {
    // Odd from before the first store of the change: a reader that took a view of the new layout reads it.
    // The fence keeps the change's stores after the odd generation on any processor, as a release alone
    // orders only what came before it.
    layoutGeneration_.fetch_add(1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
}

void SlotHistory::EndLayoutChange() {
    layoutGeneration_.fetch_add(1, std::memory_order_release);
}

void SlotHistory::MarkRewritten(int64_t index) {
    // Slots beyond what 32 bits hold (more than a year of history) count as a change of layout.
    if (index >= 0xFFFFFFFF) {
        BeginLayoutChange();
        EndLayoutChange();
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

int64_t SlotHistory::AllocatedBytes() const {
    int64_t bytes = segments_.AllocatedBytes();
    bytes += directory_->capacity * static_cast<int64_t>(sizeof(std::atomic<HistorySegment*>));
    for (const auto& retired : retired_)
        bytes += retired->capacity * static_cast<int64_t>(sizeof(std::atomic<HistorySegment*>));
    return bytes;
}

HistorySegment* SlotHistory::Writable(int64_t entry) {
    std::atomic<HistorySegment*>& slot = directory_->entries[entry];
    HistorySegment* segment = slot.load(relaxed);
    if (segment != gap_)
        return segment;
    // A view from before a shrink may still read a spare: its values are rewritten, its storage stays.
    segment = segments_.Take([](HistorySegment& spare) {
        for (int64_t at = 0; at < HistorySegment::kSlots; ++at)
            spare.Store(at, kGap);
    });
    if (!segment)
        return nullptr;
    slot.store(segment, std::memory_order_release);
    return segment;
}

bool SlotHistory::EnsureEntries(int64_t count) {
    if (count <= entriesUsed_)
        return true;
    if (count > directory_->capacity) {
        // Copies the segment pointers only, about two thousand for a day of history.
        auto next = HistoryDirectory::Make(
            std::max(count, std::min(2 * directory_->capacity, HistoryDirectory::kMaxEntries)));
        if (!next || !RoomForOneMore(retired_))
            return false;
        next->offset = directory_->offset;
        for (int64_t e = 0; e < entriesUsed_; ++e)
            next->entries[e].store(directory_->entries[e].load(relaxed), relaxed);
        Publish(std::move(next));
    }
    for (int64_t e = entriesUsed_; e < count; ++e)
        directory_->entries[e].store(gap_, relaxed);
    entriesUsed_ = count;
    return true;
}

void SlotHistory::FillGaps(int64_t from, int64_t to) {
    if (from >= to)
        return;
    for (int64_t at = from; at < to;) {
        const int64_t within = at & HistorySegment::kMask;
        const int64_t run = std::min(to - at, HistorySegment::kSlots - within);
        std::atomic<HistorySegment*>& slot = directory_->entries[at >> HistorySegment::kShift];
        HistorySegment* segment = slot.load(relaxed);
        // A whole segment becomes the gap segment and a spare.
        if (segment != gap_ && run == HistorySegment::kSlots) {
            segments_.GiveBack(segment);
            slot.store(gap_, std::memory_order_release);
        } else if (segment != gap_) {
            for (int64_t i = 0; i < run; ++i)
                segment->Store(within + i, kGap);
        }
        at += run;
    }
}

void SlotHistory::Publish(std::unique_ptr<HistoryDirectory> next) {
    // Complete before it is published: a view may pair it with the current length at once.
    published_.store(next.get(), std::memory_order_seq_cst);
    retired_.push_back(std::move(directory_));
    directory_ = std::move(next);
    // A view that is open may still read a retired directory; once none is, no view can reach one any more.
    if (openViews_.load(std::memory_order_seq_cst) == 0)
        retired_.clear();
}

SlotHistory::View::View(const SlotHistory& history) : history_(history) {
    history_.openViews_.fetch_add(1, std::memory_order_seq_cst);
    // The length first: a directory published before a length covers it. An exchange (a load) swaps in a
    // directory that may be shorter than a length read just before it: then both are read again.
    do {
        size_ = history_.size_.load(std::memory_order_acquire);
        directory_ = history_.published_.load(std::memory_order_seq_cst);
    } while (!Covers(directory_, size_));
}

bool SlotHistory::View::Covers(const HistoryDirectory* directory, int64_t size) {
    if (size <= 0)
        return true;
    // Entries are filled from the first on and stay filled; the others are null.
    const int64_t last = (size - 1 + directory->offset) >> HistorySegment::kShift;
    return last < directory->capacity && directory->entries[last].load(std::memory_order_acquire) != nullptr;
}

SlotHistory::View::~View() {
    history_.openViews_.fetch_sub(1, std::memory_order_seq_cst);
}
