#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local int64_t allocations = 0;

void* Allocate(std::size_t size) {
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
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

int64_t CountedProbeAllocations() {
    counting = true;
    int* volatile probe = new int(1); // a volatile pointer, so the compiler cannot drop the pair
    delete probe;
    counting = false;
    const int64_t counted = allocations;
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
