// The audio thread's per-sample feeding of the history displays allocates nothing: counted by replacing
// the global allocation functions of this test program.

#include "HistoryDisplayFixture.h"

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

namespace {

using HistoryFeeding = HistoryDisplayTest;

TEST_F(HistoryFeeding, UpdateHistoryAllocatesNothing) {
    // The count sees allocations at all.
    counting = true;
    delete new int(1);
    counting = false;
    ASSERT_EQ(allocations, 1);
    allocations = 0;

    AttachGraph();
    AttachOverview();
    AttachLabels();
    FillProgramme(history, 3000);
    Update();
    DrawAll();
    for (const int32_t mode : {1, 2, 3}) {
        SetMode(mode);
        counting = true;
        for (int64_t position = 0; position < 200000; ++position) {
            graph->UpdateHistory(position, &history);
            overview->UpdateHistory(position, &history);
        }
        counting = false;
        EXPECT_EQ(allocations, 0) << mode;
        DrawAll();
    }
}

} // namespace
