#pragma once

#include "platform/RunLoop.h"

#include <vector>

// The VST2 host's loop as the platform layer's run loop: it has no file-descriptor or timer services, so an
// open editor window's task is kept here and run from effEditIdle (about every 40 ms in real hosts).
class IdleRunLoop : public platform::RunLoop {
public:
    bool Register(platform::RunLoopTask& task, int fd, unsigned periodMs) override;
    void Unregister(platform::RunLoopTask& task) override;

    // Runs every registered task once; a task may unregister itself or others while it runs.
    void RunTasks();
    bool Empty() const { return tasks_.empty(); }

private:
    std::vector<platform::RunLoopTask*> tasks_;
};
