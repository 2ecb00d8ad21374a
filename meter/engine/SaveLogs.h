#pragma once

#include "meter/engine/RewriteLog.h"
#include "meter/engine/SlotHistory.h"
#include "meter/engine/SortedPowers.h"

#include <cstdint>
#include <vector>

class LoudnessAnalyzer;

// The rewrite logs of a save that copies the measurement (the histories, the two block stores and the range
// multiset) without the plug-in lock: while they are open, the audio thread records the old value of every
// element it rewrites below the snapshot's lengths (a leaf of the range multiset once, whole), so that the
// save puts back what each element held at the snapshot's moment. Opened, closed and asked under the plug-in
// lock; one save at a time keeps them open. Their room is set aside here, so recording allocates nothing.
class SaveLogs {
public:
    // What the audio thread rewrote while a save copied, earliest first.
    struct Rewrites {
        std::vector<RewriteLog<SlotValues>::Entry> slots;
        std::vector<RewriteLog<float>::Entry> blocks[2]; // momentary, short-term
        std::vector<RewriteLog<SortedPowers::LeafCopy>::Entry> leaves;
    };

    SaveLogs() = default;
    SaveLogs(const SaveLogs&) = delete;
    SaveLogs& operator=(const SaveLogs&) = delete;

    // Makes the analyzer's stores record into these logs for as long as both live.
    void AttachTo(LoudnessAnalyzer& analyzer);
    // Opens the logs for a snapshot of `slots` history slots and of `blocks` momentary and short-term blocks,
    // taken under the same hold of the plug-in lock.
    void Open(int64_t slots, const int64_t (&blocks)[2]);
    bool IsOpen() const { return open_; }
    // Closes the logs and tells whether the snapshot was spoiled (a log ran over, a store's layout changed,
    // or the histories' layout generation moved: a prepend, shrink or exchange moved slots under the copy);
    // copies the logs into `rewrites` when it was not.
    bool Close(Rewrites* rewrites);

private:
    const SlotHistory* histories_ = nullptr;
    uint64_t layoutGeneration_ = 0; // the histories' at the opening
    RewriteLog<SlotValues> slots_{8192};
    RewriteLog<float> blocks_[2]{RewriteLog<float>(2048), RewriteLog<float>(2048)};
    RewriteLog<SortedPowers::LeafCopy> leaves_{256};
    bool open_ = false;
};
