/*
 * Replaces the program's global new and delete with malloc and free. Each allocation of the
 * calling thread is counted while its counting flag is on, and none is granted while its failing
 * flag is on; the throwing forms then raise std::bad_alloc and the nothrow forms return null.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local int64_t allocations = 0;
thread_local bool failing = false;

void* AllocateOrNull(std::size_t size) {
    if (counting)
        ++allocations;
    // A zero-byte request becomes one byte, so a successful new always returns a distinct non-null
    // pointer, as the language requires, whatever malloc does with zero.
    return failing ? nullptr : std::malloc(size == 0 ? 1 : size);
}

void* Allocate(std::size_t size) {
    if (void* p = AllocateOrNull(size))
        return p;
    throw std::bad_alloc();
}

} // namespace

namespace allocation_counter {

bool& Counting() {
    return counting;
}

int64_t& Allocations() {
    return allocations;
}

bool& Failing() {
    return failing;
}

int64_t CountedProbeAllocations() {
    counting = true;
    int* volatile probe = new int(1); // a volatile pointer, so the compiler cannot drop the pair
    delete probe;
    counting = false;
    const int64_t counted = allocations;
    // Zeroing the count here keeps the probe from adding to a count that a test reads later.
    allocations = 0;
    return counted;
}

} // namespace allocation_counter

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
