#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace allocation_counter {

thread_local bool counting = false;
thread_local int64_t allocations = 0;

} // namespace allocation_counter

namespace {

void* Allocate(std::size_t size) {
    if (allocation_counter::counting)
        ++allocation_counter::allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

} // namespace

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
