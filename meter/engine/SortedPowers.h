#pragma once

#include "meter/engine/RewriteLog.h"
#include "meter/engine/SegmentPool.h"

#include <atomic>
#include <cstdint>
#include <vector>

// An ascending multiset of float powers that answers order statistics without a scan of the whole: the values
// lie in sorted runs ("leaves") of at most 256 in pieces of storage that never move, with each leaf's count
// and sum, and each page's (64 leaves) count and sum beside the ordered list of leaves. An insertion or a
// removal shifts at most one leaf and recounts one page; a leaf that fills up splits into two (the list of
// leaves then shifts, and the pages after it are recounted: one pointer per leaf, rare). Equal values keep
// the order of a sorted vector under the same operations: a value goes before the first element that is not
// smaller, and a removal takes the first element that is not less than the value. Leaves are kept until the
// multiset is destroyed (an emptied leaf waits for reuse). NaN never enters. One writer at a time. On the
// audio thread every insertion follows a ReserveInsert, so that it allocates nothing.
class SortedPowers {
public:
    static constexpr int32_t kLeafCapacity = 256;
    static constexpr size_t kPageLeaves = 64;

    struct Leaf {
        int32_t count = 0;
        uint64_t logMark = 0; // tells the log whether the open snapshot holds this leaf's values already
        std::atomic<float> values[kLeafCapacity];
    };
    // A leaf as a snapshot saw it.
    struct LeafCopy {
        const Leaf* leaf = nullptr;
        int32_t count = 0;
        float values[kLeafCapacity];
    };
    struct LeafEntry {
        const Leaf* leaf;
        int32_t count;
    };

    SortedPowers();
    ~SortedPowers();
    SortedPowers(const SortedPowers&) = delete;
    SortedPowers& operator=(const SortedPowers&) = delete;

    int64_t Size() const { return size_; }
    // Makes room for one insertion (a spare leaf for a split, a place in the lists), without exceptions, so
    // that the next Insert allocates nothing. False when the memory cannot be had; the contents stay as they
    // are. A removal never allocates.
    bool ReserveInsert();
    // Inserts `value` before the first element that is not smaller than it (NaN is ignored).
    void Insert(float value);
    // Removes the first element that is not less than `value` when it equals `value`; false when none does.
    bool RemoveFirstEqual(float value);
    // The number of elements not greater than `x`: the index of the first element greater than it.
    int64_t CountNotAbove(float x) const;
    // The element at index `rank` of the ascending order (0 <= rank < Size()).
    float At(int64_t rank) const;
    // The sum, in double precision, of the elements from index `rank` to the last.
    double SumFrom(int64_t rank) const;
    // Empties the multiset.
    void Clear();
    // Replaces the contents by `count` values in ascending order.
    void AssignSorted(const float* values, int64_t count);
    // Copies the elements in ascending order.
    void CopyTo(float* out) const;
    // The elements in ascending order.
    std::vector<float> Values() const;
    // For a save without the plug-in lock: the leaves in order with their counts (the leaves themselves stay
    // valid, and their values are read whole).
    std::vector<LeafEntry> Leaves() const;
    // While `log` is open, the first change of each leaf records its values; clearing and assigning spoil it.
    void AttachLog(RewriteLog<LeafCopy>* log) { log_ = log; }
    static float ValueOf(const Leaf& leaf, int32_t at) {
        return leaf.values[at].load(std::memory_order_relaxed);
    }
    // Exchanges the contents with another multiset (a load's, built aside); the log stays, and is spoiled.
    void Swap(SortedPowers& other);
    // Bytes of the leaves and the lists.
    int64_t AllocatedBytes() const;

private:
    // Index of the first leaf whose last value is not less than (or, with `strictlyGreater`, greater than)
    // `value`; the number of leaves when there is none.
    size_t FindLeaf(float value, bool strictlyGreater) const;
    // The number of elements in the leaves before leaf `leaf`.
    int64_t CountBefore(size_t leaf) const;
    // The leaf holding index `rank` and the index within it.
    void Locate(int64_t rank, size_t& leaf, int32_t& within) const;
    Leaf* NewLeaf();
    // Allocates one leaf into the spares; false when the memory cannot be had.
    bool AddSpare();
    // Records a leaf's values before its first change since the log opened.
    void BeforeChange(Leaf* leaf);
    void InsertLeaf(size_t at, Leaf* leaf);
    void EraseLeaf(size_t at);
    // Recomputes a leaf's count and sum and its page's; after a change of the list, every page from it on.
    void Recount(size_t leaf);
    void RecountLeaf(size_t leaf);
    void RecountPage(size_t page);
    void RecountPagesFrom(size_t leaf);

    std::vector<Leaf*> leaves_;
    std::vector<int32_t> leafCounts_;
    std::vector<double> leafSums_;
    std::vector<int64_t> pageCounts_;
    std::vector<double> pageSums_;
    SegmentPool<Leaf> leafPool_;
    int64_t size_ = 0;
    RewriteLog<LeafCopy>* log_ = nullptr;
};
