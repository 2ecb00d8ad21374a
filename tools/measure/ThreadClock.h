#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

// The calling thread's own processor time, for timing work on a shared machine: other programs slow the wall
// clock of a measurement, not the work it does. Used by loudness-measure --bench and the benchmarks.
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock>;
    static time_point now() {
        timespec spec{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spec);
        return time_point(duration(std::int64_t{spec.tv_sec} * 1000000000 + spec.tv_nsec));
    }
};
