/*
 * Implements the poll-based run loop. Each registered task has a descriptor, a period and a next
 * due time on a monotonic millisecond clock. A round polls every descriptor for input, waiting no
 * longer than the earliest due time. It then runs each task whose descriptor became readable or
 * whose period ran out. RunFor and RunUntil repeat rounds against a deadline.
 */
#include "platform/PollRunLoop.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

uint64_t MonotonicMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

bool PollRunLoop::Register(RunLoopTask& task, int fd, unsigned periodMs) {
    if (fd < 0)
        return false;
    for (const Entry& entry : entries_)
        if (entry.task == &task)
            return false;
    // A zero period would make the task due in every round and the poll wait always zero.
    periodMs = std::max(periodMs, 1u);
    entries_.push_back({&task, fd, periodMs, MonotonicMs() + periodMs});
    return true;
}

void PollRunLoop::Unregister(RunLoopTask& task) {
    std::erase_if(entries_, [&](const Entry& entry) { return entry.task == &task; });
}

void PollRunLoop::RunOnce(unsigned maxWaitMs) {
    if (entries_.empty())
        return;
    uint64_t now = MonotonicMs();
    uint64_t wait = maxWaitMs;
    std::vector<pollfd> fds;
    for (const Entry& entry : entries_) {
        fds.push_back({entry.fd, POLLIN, 0});
        // An overdue entry makes the wait 0, so poll then only checks for input without sleeping.
        wait = std::min(wait, entry.due > now ? entry.due - now : 0);
    }
    poll(fds.data(), fds.size(), static_cast<int>(wait));
    now = MonotonicMs();
    // A task may unregister itself or others while it runs: collect first, then run those still registered.
    std::vector<RunLoopTask*> ready;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& entry = entries_[i];
        const bool readable = fds[i].revents != 0;
        const bool due = entry.due <= now;
        // The next due time counts from now, not from the old due time, so a late round runs a
        // task once rather than several times to catch up.
        if (due)
            entry.due = now + entry.periodMs;
        if (readable || due)
            ready.push_back(entry.task);
    }
    for (RunLoopTask* task : ready) {
        const bool registered = std::any_of(entries_.begin(), entries_.end(),
                                            [&](const Entry& entry) { return entry.task == task; });
        if (registered)
            task->Run();
    }
}

void PollRunLoop::RunFor(unsigned ms) {
    const uint64_t end = MonotonicMs() + ms;
    for (uint64_t now = MonotonicMs(); now < end; now = MonotonicMs())
        RunOnce(static_cast<unsigned>(end - now));
}

bool PollRunLoop::RunUntil(const std::function<bool()>& done, unsigned timeoutMs) {
    const uint64_t end = MonotonicMs() + timeoutMs;
    for (uint64_t now = MonotonicMs(); !done() && now < end; now = MonotonicMs())
        RunOnce(static_cast<unsigned>(std::min<uint64_t>(end - now, 10)));
    return done();
}

} // namespace platform
