#pragma once
// Bytes the process holds on its heap, for tests that check that repeated work retains nothing. Under a
// sanitizer its allocator counts them; otherwise the C library's.

#include <cstddef>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define CORVANE_SANITIZER_HEAP 1
#endif
#endif
#ifdef CORVANE_SANITIZER_HEAP
// The sanitizers' runtime exports it (GCC ships no header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

inline size_t HeapBytesInUse() {
#ifdef CORVANE_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    // Blocks large enough to be mapped on their own (a window's pixels) are counted apart from the arenas'.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
