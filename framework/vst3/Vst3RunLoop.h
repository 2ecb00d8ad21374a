#pragma once
// The platform layer's run-loop seam filled from a VST3 host's IRunLoop: each registered task gets one event
// handler on its file descriptor (when it has one) and one timer, both calling the task; unregistering
// removes both before it returns. A binding's own work that belongs on the GUI thread may run before each
// task call.

#include "platform/RunLoop.h"
#include "platform/vst3/Vst3Interfaces.h"

#include <functional>
#include <memory>
#include <vector>

class Vst3RunLoop : public platform::RunLoop {
public:
    // Holds a reference to the host's run loop while it exists; beforeTask (when given) runs before every
    // call of a registered task.
    explicit Vst3RunLoop(vst3::IRunLoop* hostLoop, std::function<void()> beforeTask = {});
    ~Vst3RunLoop() override;
    Vst3RunLoop(const Vst3RunLoop&) = delete;
    Vst3RunLoop& operator=(const Vst3RunLoop&) = delete;

    bool Register(platform::RunLoopTask& task, int fd, unsigned periodMs) override;
    void Unregister(platform::RunLoopTask& task) override;

private:
    class Handler;

    vst3::IRunLoop* hostLoop_;
    std::function<void()> beforeTask_;
    std::vector<Handler*> handlers_;
};
