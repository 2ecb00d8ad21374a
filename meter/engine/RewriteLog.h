#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The old values of the elements that a writer rewrote while a reader copied a snapshot of them without the
// plug-in lock: with them the reader puts back what each element held at the snapshot's moment. Opened and
// read under the plug-in lock, and written by the writer under it; its room is set aside when the log is
// made, so recording allocates nothing. A log that runs out of room, or whose store changed its layout
// (a shrink, a reset, a load), is spoiled: the snapshot must be taken again. A store that logs whole pieces
// (a leaf of values) rather than single elements logs each piece once per snapshot, on its first change: each
// piece keeps a mark, and FirstChange tells by it whether the open snapshot has the piece logged already.
template <typename T> class RewriteLog {
public:
    struct Entry {
        int64_t index;
        T old;
    };

    explicit RewriteLog(int64_t capacity) : entries_(static_cast<size_t>(capacity)) {}

    // Starts recording rewrites of elements below `limit` (the snapshot's length).
    void Open(int64_t limit) {
        ++snapshot_;
        limit_ = limit;
        count_ = 0;
        spoiled_ = false;
        open_ = true;
    }
    void Close() { open_ = false; }
    bool IsOpen() const { return open_; }
    bool Covers(int64_t index) const { return open_ && index < limit_; }

    // Records the value that element `index` held before a rewrite.
    void Record(int64_t index, const T& old) {
        if (!Covers(index))
            return;
        if (count_ == entries_.size()) {
            spoiled_ = true;
            return;
        }
        entries_[count_++] = {index, old};
    }
    // True on the first change of a piece since the snapshot opened, and then marks the piece as logged.
    bool FirstChange(uint64_t& mark) {
        if (!open_ || mark == snapshot_)
            return false;
        mark = snapshot_;
        return true;
    }
    // The mark of a new piece, which no open snapshot holds: its first change needs no record.
    uint64_t NewPieceMark() const { return snapshot_; }
    void Spoil() {
        if (open_)
            spoiled_ = true;
    }
    bool Spoiled() const { return spoiled_; }

    // The recorded rewrites, earliest first: applied from the last to the first, the earliest old value wins.
    const Entry* begin() const { return entries_.data(); }
    const Entry* end() const { return entries_.data() + count_; }

private:
    std::vector<Entry> entries_;
    size_t count_ = 0;
    int64_t limit_ = 0;
    bool open_ = false;
    bool spoiled_ = false;
    uint64_t snapshot_ = 0; // snapshots opened so far
};
