#pragma once

#include "meter/engine/RewriteLog.h"
#include "meter/engine/SegmentPool.h"

#include <atomic>
#include <cstdint>
#include <vector>

// A per-block store of powers (one float per 100 ms block) in fixed segments of 4096 blocks (6.8 minutes,
// 16 KiB) that never move: growth allocates one segment and copies nothing, and a stretch of gap blocks (0)
// shares one constant segment until it is written. Segments are kept until the store is destroyed (a shrink
// keeps them for later growth); values are stored whole (atomic), so that a reader that keeps a segment may
// read it while the writer goes on. One writer (the audio thread, or whoever holds the plug-in lock). On the
// audio thread every write follows a Reserve for its index, so that the write allocates nothing.
class BlockStore {
public:
    static constexpr int kShift = 12;
    static constexpr int64_t kBlocks = int64_t{1} << kShift;
    static constexpr int64_t kMask = kBlocks - 1;
    struct Segment {
        std::atomic<float> values[kBlocks]{};
    };

    BlockStore();
    ~BlockStore();
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;

    int64_t Size() const { return size_; }
    float At(int64_t index) const {
        return entries_[static_cast<size_t>(index >> kShift)]->values[index & kMask].load(
            std::memory_order_relaxed);
    }
    // Overwrites the block below the size; at or beyond it, first appends gap blocks (0) up to the index. A
    // negative index writes nothing. Returns the number of gap blocks appended.
    int64_t Write(int64_t index, float value);
    // Makes room for a write at `index` (the segment list and the segment it lands in), without exceptions,
    // so that the write allocates nothing. False when the memory cannot be had; the contents stay as they
    // are.
    bool Reserve(int64_t index);
    // Sets the size; new blocks are gaps. Shrinking keeps the segments.
    void Resize(int64_t size);
    // The powers in block order.
    std::vector<float> Values() const;
    // The segments in order (each holds kBlocks places), for a reader that copies the list aside and reads
    // the segments after the writer moved on.
    const std::vector<Segment*>& Segments() const { return entries_; }
    // While `log` is open, every rewrite below its limit first records the old value, and a shrink spoils it.
    void AttachLog(RewriteLog<float>* log) { log_ = log; }
    // Exchanges the contents with another store (a load's, built aside); the logs stay, and are spoiled.
    void Swap(BlockStore& other);
    // Bytes of the segments and the segment list.
    int64_t AllocatedBytes() const;

private:
    Segment& Writable(size_t entry);

    std::vector<Segment*> entries_;
    SegmentPool<Segment> segments_;
    int64_t size_ = 0;
    RewriteLog<float>* log_ = nullptr;
};
