#pragma once
// Counts the calling thread's allocations while `counting` is set. A test program that links
// AllocationCounter.cpp gets its global allocation functions replaced by counting ones, so each such program
// holds the allocation tests alone.

#include <cstdint>

namespace allocation_counter {

extern thread_local bool counting;
extern thread_local int64_t allocations;

} // namespace allocation_counter
