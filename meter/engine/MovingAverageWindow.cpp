#include "meter/engine/MovingAverageWindow.h"

#include <algorithm>

// Vectors of four doubles are passed to nothing but inlined code.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr double kSmallestNormal = 2.2250738585072014e-308;

// The sum of `count` values in eight interleaved partial sums (two vectors of four), so that the additions
// need not wait for each other; the order is fixed, so equal values give equal sums.
double SumOf(const double* values, int32_t count) {
    typedef double Four __attribute__((vector_size(32)));
    Four low{}, high{};
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Four a, b;
        __builtin_memcpy(&a, values + i, sizeof a);
        __builtin_memcpy(&b, values + i + 4, sizeof b);
        low += a;
        high += b;
    }
    for (; i < count; ++i)
        low[0] += values[i];
    const Four both = low + high;
    return (both[0] + both[2]) + (both[1] + both[3]);
}

int32_t ChunksOf(int32_t length) {
    return length > 0 ? (length + MovingAverageWindow::kChunk - 1) / MovingAverageWindow::kChunk : 0;
}

} // namespace

double MovingAverageWindow::Sum() {
    if (length < 1)
        return 0;
    const int32_t chunks = ChunksOf(length);
    const int32_t current = writeIndex / kChunk;
    const auto refresh = [&](int32_t chunk) {
        const int32_t start = chunk * kChunk;
        chunkSums[static_cast<size_t>(chunk)] = SumOf(ring.data() + start, std::min(kChunk, length - start));
    };
    // The chunks that changed since the last reading are summed afresh (the current one always is).
    if (changedCount > 0) {
        const int32_t firstChunk = changedFrom / kChunk;
        const int32_t lastChunk = static_cast<int32_t>((changedFrom + changedCount - 1) % length) / kChunk;
        const bool wraps = changedFrom + changedCount > length;
        if (changedCount >= length || (wraps && lastChunk >= firstChunk)) {
            for (int32_t chunk = 0; chunk < chunks; ++chunk)
                refresh(chunk);
        } else {
            for (int32_t chunk = firstChunk; chunk <= (wraps ? chunks - 1 : lastChunk); ++chunk)
                refresh(chunk);
            for (int32_t chunk = 0; wraps && chunk <= lastChunk; ++chunk)
                refresh(chunk);
        }
        changedCount = 0;
    }
    refresh(current);
    const double sum = SumOf(chunkSums.data(), chunks);
    return sum < kSmallestNormal && sum > -kSmallestNormal ? 0.0 : sum;
}

void MovingAverageWindow::Take(const double* values, int32_t count, double ms, double rate) {
    exactLength = ms * rate * 0.001;
    const auto n = static_cast<int32_t>(exactLength);
    if (n != length)
        Restart(n);
    if (length < 1 || count <= 0)
        return;
    if (changedCount == 0)
        changedFrom = writeIndex;
    changedCount = std::min<int64_t>(changedCount + count, length);
    while (count > 0) {
        const int32_t piece = std::min(count, length - writeIndex);
        std::copy_n(values, piece, ring.data() + writeIndex);
        values += piece;
        count -= piece;
        writeIndex = writeIndex + piece == length ? 0 : writeIndex + piece;
    }
}

void MovingAverageWindow::Clear() {
    std::fill(ring.begin(), ring.end(), 0.0);
    std::fill(chunkSums.begin(), chunkSums.end(), 0.0);
    changedCount = 0;
}

void MovingAverageWindow::Reserve(double ms, double rate) {
    const int32_t n = static_cast<int32_t>(ms * rate * 0.001);
    if (n > 0) {
        ring.reserve(static_cast<size_t>(n));
        chunkSums.reserve(static_cast<size_t>(ChunksOf(n)));
    }
}

void MovingAverageWindow::Restart(int32_t newLength) {
    ring.assign(static_cast<size_t>(std::max(newLength, 0)), 0.0);
    chunkSums.assign(static_cast<size_t>(ChunksOf(newLength)), 0.0);
    length = newLength;
    writeIndex = 0;
    changedCount = 0;
}
