#pragma once
// A run loop of our own for tests and the demo: poll() over the registered file descriptors, each task run
// when its descriptor is readable and when its period has passed.

#include "platform/RunLoop.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class PollRunLoop : public RunLoop {
public:
    bool Register(RunLoopTask& task, int fd, unsigned periodMs) override;
    void Unregister(RunLoopTask& task) override;

    // Runs the registered tasks for the given time.
    void RunFor(unsigned ms);
    // Runs them until done() holds (checked after every round) or the time is up; answers done().
    bool RunUntil(const std::function<bool()>& done, unsigned timeoutMs);
    size_t TaskCount() const { return entries_.size(); }

private:
    struct Entry {
        RunLoopTask* task;
        int fd;
        unsigned periodMs;
        uint64_t due;
    };
    // One round: waits at most maxWaitMs for a readable descriptor or a due period, then runs the tasks.
    void RunOnce(unsigned maxWaitMs);

    std::vector<Entry> entries_;
};

} // namespace platform
