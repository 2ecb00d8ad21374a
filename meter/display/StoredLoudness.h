#pragma once

#include <atomic>

// A loudness that the audio thread stores for the editor's thread to draw, and whether one has been stored
// yet: until then a display shows no value rather than its initial one.
class StoredLoudness {
public:
    explicit StoredLoudness(double initial) : value_(initial) {}

    void Store(double loudness) {
        value_.store(loudness, std::memory_order_relaxed);
        // Released after the value, so that a reader that sees the mark sees that value.
        stored_.store(true, std::memory_order_release);
    }
    bool Stored() const { return stored_.load(std::memory_order_acquire); }
    double Value() const { return value_.load(std::memory_order_relaxed); }

private:
    std::atomic<double> value_;
    std::atomic<bool> stored_{false};
};
