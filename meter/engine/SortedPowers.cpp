/*
 * Keeps an ascending multiset of floats in a list of sorted leaves of fixed capacity, with each
 * leaf's count and sum and each page's count and sum in parallel vectors. Searches run on two
 * levels: a binary search over the leaves by their last value, then one inside the chosen leaf.
 * Rank queries walk the page counts first and then the leaf counts. Every change to a leaf's
 * values is preceded by BeforeChange, so an attached log sees the old values, and is followed by
 * Recount or RecountPagesFrom, so the sums stay current; leaves are taken from and given back to a
 * pool.
 */
#include "meter/engine/SortedPowers.h"

#include "meter/engine/ListRoom.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr auto relaxed = std::memory_order_relaxed;

// Room for the lists of about 4096 leaves (a day of admitted blocks) before they grow by copying pointers.
constexpr size_t kInitialLeaves = 4096;
// Leaves allocated from the start (the first one and spares): the first thousand insertions, almost two
// minutes of blocks, allocate nothing on the audio thread.
constexpr int kLeavesFromTheStart = 8;

float Value(const SortedPowers::Leaf& leaf, int32_t at) {
    return leaf.values[at].load(relaxed);
}

// Index of the first value of the leaf not less than (or greater than) `value`.
int32_t BoundWithin(const SortedPowers::Leaf& leaf, float value, bool strictlyGreater) {
    // Binary search over [0, count): with strictlyGreater it moves past values v where !(value <
    // v), giving an upper bound; otherwise past v < value, giving a lower bound. For example, in
    // {1, 2, 2, 3} with value 2, it answers 1 without strictlyGreater and 3 with it.
    int32_t low = 0;
    int32_t high = leaf.count;
    while (low < high) {
        const int32_t middle = (low + high) / 2;
        const float v = Value(leaf, middle);
        if (strictlyGreater ? !(value < v) : v < value)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

} // namespace

// Each list reserves room for kInitialLeaves entries, and the page lists for 4096 / 64 = 64
// entries, so that early growth of the list of leaves copies nothing.
SortedPowers::SortedPowers() {
    leaves_.reserve(kInitialLeaves);
    leafPool_.ReserveLists(kInitialLeaves);
    leafCounts_.reserve(kInitialLeaves);
    leafSums_.reserve(kInitialLeaves);
    pageCounts_.reserve(kInitialLeaves / kPageLeaves);
    pageSums_.reserve(kInitialLeaves / kPageLeaves);
    // Failing to get the initial spares throws, because the constructor has no other way to report
    // the failure; InsertLeaf then uses one of them as the first leaf.
    for (int i = 0; i < kLeavesFromTheStart; ++i) {
        if (!AddSpare())
            throw std::bad_alloc();
    }
    // There is always at least one leaf; it is empty only while the multiset is.
    InsertLeaf(0, NewLeaf());
}

SortedPowers::~SortedPowers() = default;

size_t SortedPowers::FindLeaf(float value, bool strictlyGreater) const {
    size_t low = 0;
    size_t high = leaves_.size();
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const Leaf& leaf = *leaves_[middle];
        // Reads each probed leaf's last value, which needs a non-empty leaf; every caller shown
        // returns early while size_ is 0, when the only leaf is empty.
        const float last = Value(leaf, leaf.count - 1);
        if (strictlyGreater ? !(value < last) : last < value)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int64_t SortedPowers::CountBefore(size_t leaf) const {
    const size_t page = leaf / kPageLeaves;
    int64_t count = 0;
    for (size_t p = 0; p < page; ++p)
        count += pageCounts_[p];
    for (size_t l = page * kPageLeaves; l < leaf; ++l)
        count += leafCounts_[l];
    return count;
}

void SortedPowers::Locate(int64_t rank, size_t& leaf, int32_t& within) const {
    size_t page = 0;
    // The walk stops at the last page and then at the last leaf, so a rank at or beyond Size()
    // ends in the last leaf with `within` at or past its count. For example, page counts {10000,
    // 500} and rank 10200 give page 1 and a remaining rank of 200.
    while (page + 1 < pageCounts_.size() && rank >= pageCounts_[page])
        rank -= pageCounts_[page++];
    leaf = page * kPageLeaves;
    while (leaf + 1 < leaves_.size() && rank >= leafCounts_[leaf])
        rank -= leafCounts_[leaf++];
    within = static_cast<int32_t>(rank);
}

bool SortedPowers::ReserveInsert() {
    // Checks room for one more leaf in every list and for the page that leaf would need, plus a
    // spare leaf, so that a split inside the next Insert neither reallocates nor throws.
    const size_t leaves = leaves_.size() + 1;
    const size_t pages = (leaves + kPageLeaves - 1) / kPageLeaves;
    return RoomFor(leaves_, leaves) && RoomFor(leafCounts_, leaves) && RoomFor(leafSums_, leaves) &&
           RoomFor(pageCounts_, pages) && RoomFor(pageSums_, pages) && (leafPool_.HasSpare() || AddSpare());
}

void SortedPowers::Insert(float value) {
    if (std::isnan(value))
        return;
    size_t leaf = 0;
    if (size_ > 0)
        leaf = std::min(FindLeaf(value, false), leaves_.size() - 1);
    Leaf* target = leaves_[leaf];
    int32_t at = BoundWithin(*target, value, false);
    // Records the leaf before a split moves its upper half, so the log holds the leaf as it stood
    // before any change.
    BeforeChange(target);
    if (target->count == kLeafCapacity) {
        Leaf* next = NewLeaf();
        // A full last leaf receiving a value at its end starts an empty leaf after it instead of
        // splitting, so ascending input leaves full leaves behind.
        if (at == kLeafCapacity && leaf + 1 == leaves_.size()) {
            // Past the end of the last leaf: a new last leaf, so that ascending arrivals fill their leaves.
        } else {
            // The upper half moves to a new leaf after this one.
            constexpr int32_t half = kLeafCapacity / 2;
            for (int32_t i = half; i < kLeafCapacity; ++i)
                next->values[i - half].store(Value(*target, i), relaxed);
            next->count = kLeafCapacity - half;
            target->count = half;
        }
        InsertLeaf(leaf + 1, next);
        Recount(leaf);
        // After a split the target keeps 128 values; an insertion point of 200 becomes 72 in the
        // new leaf. In the append case the target keeps 256, so at 256 becomes 0 in the empty new
        // leaf.
        if (at >= target->count) {
            at -= target->count;
            ++leaf;
            target = next;
        }
    }
    // Shifts the values at and after `at` up by one, from the end down, so no value is overwritten
    // before it is moved.
    for (int32_t i = target->count; i > at; --i)
        target->values[i].store(Value(*target, i - 1), relaxed);
    target->values[at].store(value, relaxed);
    ++target->count;
    ++size_;
    Recount(leaf);
}

bool SortedPowers::RemoveFirstEqual(float value) {
    if (size_ == 0)
        return false;
    const size_t leaf = FindLeaf(value, false);
    if (leaf == leaves_.size())
        return false;
    Leaf& target = *leaves_[leaf];
    const int32_t at = BoundWithin(target, value, false);
    // A lower bound of `count` would read one past the leaf's values. That cannot happen here,
    // because FindLeaf chose a leaf whose last value is not less than `value`.
    if (!(Value(target, at) == value))
        return false;
    BeforeChange(&target);
    for (int32_t i = at; i + 1 < target.count; ++i)
        target.values[i].store(Value(target, i + 1), relaxed);
    --target.count;
    --size_;
    // An emptied leaf is dropped from the list unless it is the only one, which keeps the rule
    // that only an empty multiset has an empty leaf.
    if (target.count == 0 && leaves_.size() > 1)
        EraseLeaf(leaf);
    else
        Recount(leaf);
    return true;
}

int64_t SortedPowers::CountNotAbove(float x) const {
    if (size_ == 0)
        return 0;
    const size_t leaf = FindLeaf(x, true);
    if (leaf == leaves_.size())
        return size_;
    // Every leaf before the one found ends at or below x, so all of its elements count; inside the
    // found leaf, the upper bound counts the rest.
    return CountBefore(leaf) + BoundWithin(*leaves_[leaf], x, true);
}

float SortedPowers::At(int64_t rank) const {
    size_t leaf = 0;
    int32_t within = 0;
    Locate(rank, leaf, within);
    return Value(*leaves_[leaf], within);
}

double SortedPowers::SumFrom(int64_t rank) const {
    // A rank at or past the size sums nothing. Otherwise the sum is the tail of the first leaf,
    // then the cached sums of the later leaves in its page, then the cached sums of every later
    // page.
    if (rank >= size_)
        return 0;
    size_t leaf = 0;
    int32_t within = 0;
    Locate(rank, leaf, within);
    double sum = 0;
    const Leaf& first = *leaves_[leaf];
    for (int32_t i = within; i < first.count; ++i)
        sum += Value(first, i);
    const size_t page = leaf / kPageLeaves;
    const size_t pageEnd = std::min(leaves_.size(), (page + 1) * kPageLeaves);
    for (size_t l = leaf + 1; l < pageEnd; ++l)
        sum += leafSums_[l];
    for (size_t p = page + 1; p < pageSums_.size(); ++p)
        sum += pageSums_[p];
    return sum;
}

void SortedPowers::Clear() {
    if (log_)
        log_->Spoil();
    // Keeps the first leaf and records it, because its count is about to drop to zero; every other
    // leaf goes back to the pool for reuse.
    BeforeChange(leaves_[0]);
    for (size_t l = 1; l < leaves_.size(); ++l)
        leafPool_.GiveBack(leaves_[l]);
    leaves_.resize(1);
    leafCounts_.resize(1);
    leafSums_.resize(1);
    leaves_[0]->count = 0;
    size_ = 0;
    Recount(0);
    // Shrinks the page lists to a single page and recounts it from the emptied first leaf.
    RecountPagesFrom(0);
}

void SortedPowers::AssignSorted(const float* values, int64_t count) {
    Clear();
    // Leaves filled to three quarters, so that later insertions seldom split them.
    constexpr int32_t fill = kLeafCapacity * 3 / 4;
    size_t leaf = 0;
    for (int64_t done = 0; done < count;) {
        if (leaf > 0)
            leaves_.push_back(NewLeaf());
        Leaf& target = *leaves_[leaf];
        // Each leaf gets up to 192 values; 500 values become leaves of 192, 192 and 116.
        const auto run = static_cast<int32_t>(std::min<int64_t>(fill, count - done));
        for (int32_t i = 0; i < run; ++i)
            target.values[i].store(values[done + i], relaxed);
        target.count = run;
        done += run;
        ++leaf;
    }
    size_ = count;
    // The lists are rebuilt whole here, because the pushes above went around InsertLeaf.
    leafCounts_.assign(leaves_.size(), 0);
    leafSums_.assign(leaves_.size(), 0);
    for (size_t l = 0; l < leaves_.size(); ++l)
        RecountLeaf(l);
    RecountPagesFrom(0);
}

void SortedPowers::CopyTo(float* out) const {
    for (const Leaf* leaf : leaves_) {
        for (int32_t i = 0; i < leaf->count; ++i)
            *out++ = Value(*leaf, i);
    }
}

std::vector<float> SortedPowers::Values() const {
    std::vector<float> values(static_cast<size_t>(size_));
    CopyTo(values.data());
    return values;
}

int64_t SortedPowers::AllocatedBytes() const {
    // Counts the leaves in the pool, the three per-leaf lists by the capacity of leaves_, and the
    // two page lists by the capacity of pageCounts_.
    return leafPool_.AllocatedBytes() +
           static_cast<int64_t>(leaves_.capacity() * (sizeof(Leaf*) + sizeof(int32_t) + sizeof(double)) +
                                pageCounts_.capacity() * (sizeof(int64_t) + sizeof(double)));
}

void SortedPowers::Swap(SortedPowers& other) {
    leaves_.swap(other.leaves_);
    leafCounts_.swap(other.leafCounts_);
    leafSums_.swap(other.leafSums_);
    pageCounts_.swap(other.pageCounts_);
    pageSums_.swap(other.pageSums_);
    leafPool_.Swap(other.leafPool_);
    // log_ is not exchanged: the log stays with this object and is spoiled, because its recorded
    // leaves belong to the other contents now.
    std::swap(size_, other.size_);
    if (log_)
        log_->Spoil();
}

std::vector<SortedPowers::LeafEntry> SortedPowers::Leaves() const {
    std::vector<LeafEntry> entries(leaves_.size());
    for (size_t l = 0; l < leaves_.size(); ++l)
        entries[l] = {leaves_[l], leafCounts_[l]};
    return entries;
}

void SortedPowers::BeforeChange(Leaf* leaf) {
    // FirstChange uses the leaf's logMark to answer whether this leaf was already copied since the
    // log opened, so each leaf is copied at most once per log.
    if (!log_ || !log_->FirstChange(leaf->logMark))
        return;
    LeafCopy copy;
    copy.leaf = leaf;
    copy.count = leaf->count;
    for (int32_t i = 0; i < leaf->count; ++i)
        copy.values[i] = Value(*leaf, i);
    log_->Record(0, copy);
}

SortedPowers::Leaf* SortedPowers::NewLeaf() {
    // Only a multiset being built (new, or aside for a load) gets here without a ReserveInsert: a failure may
    // throw.
    if (!leafPool_.HasSpare() && !AddSpare())
        throw std::bad_alloc();
    Leaf* leaf = leafPool_.Take();
    // A leaf taken from the pool may hold stale values from earlier use; it is recorded before its
    // count is reset to zero.
    BeforeChange(leaf);
    leaf->count = 0;
    return leaf;
}

bool SortedPowers::AddSpare() {
    Leaf* leaf = leafPool_.AddSpare();
    // A fresh leaf gets a mark from the open log, so that its first change is still recognised.
    if (leaf && log_)
        leaf->logMark = log_->NewPieceMark();
    return leaf != nullptr;
}

void SortedPowers::InsertLeaf(size_t at, Leaf* leaf) {
    leaves_.insert(leaves_.begin() + static_cast<std::ptrdiff_t>(at), leaf);
    leafCounts_.insert(leafCounts_.begin() + static_cast<std::ptrdiff_t>(at), 0);
    leafSums_.insert(leafSums_.begin() + static_cast<std::ptrdiff_t>(at), 0.0);
    // Recount skips the page when the new leaf lies past the page lists; RecountPagesFrom then
    // resizes those lists and recounts every page from `at` on.
    Recount(at);
    RecountPagesFrom(at);
}

void SortedPowers::EraseLeaf(size_t at) {
    leafPool_.GiveBack(leaves_[at]);
    leaves_.erase(leaves_.begin() + static_cast<std::ptrdiff_t>(at));
    leafCounts_.erase(leafCounts_.begin() + static_cast<std::ptrdiff_t>(at));
    leafSums_.erase(leafSums_.begin() + static_cast<std::ptrdiff_t>(at));
    RecountPagesFrom(at);
}

void SortedPowers::Recount(size_t leaf) {
    RecountLeaf(leaf);
    const size_t page = leaf / kPageLeaves;
    // Without this check, a leaf in a page not yet added would index past the end of pageCounts_.
    if (page < pageCounts_.size()) // else the pages are recounted after the list changed
        RecountPage(page);
}

void SortedPowers::RecountLeaf(size_t leaf) {
    const Leaf& target = *leaves_[leaf];
    // Summed afresh from the values, never by differences, so that no rounding accumulates.
    double sum = 0;
    for (int32_t i = 0; i < target.count; ++i)
        sum += Value(target, i);
    leafCounts_[leaf] = target.count;
    leafSums_[leaf] = sum;
}

void SortedPowers::RecountPage(size_t page) {
    int64_t count = 0;
    double sum = 0;
    const size_t end = std::min(leaves_.size(), (page + 1) * kPageLeaves);
    for (size_t l = page * kPageLeaves; l < end; ++l) {
        count += leafCounts_[l];
        sum += leafSums_[l];
    }
    pageCounts_[page] = count;
    pageSums_[page] = sum;
}

void SortedPowers::RecountPagesFrom(size_t leaf) {
    // The number of pages rounds up: 65 leaves make two pages, the second holding one leaf.
    const size_t pages = (leaves_.size() + kPageLeaves - 1) / kPageLeaves;
    pageCounts_.resize(pages);
    pageSums_.resize(pages);
    for (size_t page = leaf / kPageLeaves; page < pages; ++page)
        RecountPage(page);
}
