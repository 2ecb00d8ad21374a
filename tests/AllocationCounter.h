#pragma once
// Counts the calling thread's allocations while its switch `Counting()` is on, and refuses them (as a machine
// without memory would) while its switch `Failing()` is on. A test program that links AllocationCounter.cpp
// gets its global allocation functions replaced by these, so each such program holds the allocation tests
// alone.

#include <cstdint>

namespace allocation_counter {

// The calling thread's switch and count.
bool& Counting();
int64_t& Allocations();
bool& Failing();

// Allocates once while counting and answers how many allocations that counted (1 when the counter works);
// the count is 0 afterwards.
int64_t CountedProbeAllocations();

} // namespace allocation_counter
