/*
 * Keeps the registered tasks for the idle callback. The fd and period are ignored, and registering
 * a task twice is refused.
 */
#include "framework/vst2/IdleRunLoop.h"

#include <algorithm>

bool IdleRunLoop::Register(platform::RunLoopTask& task, int, unsigned) {
    if (std::find(tasks_.begin(), tasks_.end(), &task) != tasks_.end())
        return false;
    tasks_.push_back(&task);
    return true;
}

void IdleRunLoop::Unregister(platform::RunLoopTask& task) {
    std::erase(tasks_, &task);
}

void IdleRunLoop::RunTasks() {
    // Runs a copy but skips tasks no longer registered, so a task unregistered mid-run does not
    // run.
    const std::vector<platform::RunLoopTask*> due = tasks_;
    for (platform::RunLoopTask* task : due) {
        if (std::find(tasks_.begin(), tasks_.end(), task) != tasks_.end())
            task->Run();
    }
}
