#pragma once
// The platform layer's run-loop seam filled from a VST3 host's IRunLoop: each registered task gets one event
// handler on its file descriptor (when it has one) and one timer, both calling the task; unregistering
// removes both before it returns.

#include "platform/RunLoop.h"
#include "platform/vst3/Vst3Interfaces.h"

#include <memory>
#include <vector>

class Vst3RunLoop : public platform::RunLoop {
public:
    // Holds a reference to the host's run loop while it exists.
    explicit Vst3RunLoop(vst3::IRunLoop* hostLoop);
    ~Vst3RunLoop() override;
    Vst3RunLoop(const Vst3RunLoop&) = delete;
    Vst3RunLoop& operator=(const Vst3RunLoop&) = delete;

    bool Register(platform::RunLoopTask& task, int fd, unsigned periodMs) override;
    void Unregister(platform::RunLoopTask& task) override;

private:
    class Handler;

    vst3::IRunLoop* hostLoop_;
    std::vector<Handler*> handlers_;
};
