#pragma once
// The run-loop seam: how an editor window open on a windowing system (the X11 backend, X11.h) gets its events
// read and its timers run on the host's GUI thread, without threads of its own.
//
// A host binding fills it with the host's loop; tests and the demo fill it with PollRunLoop (PollRunLoop.h).
// For each open editor window the platform layer calls Register once, when the window opens, and Unregister
// once, before the window closes. Between the two, the loop calls task.Run() on the GUI thread
//   - whenever the file descriptor is readable (the window's display connection), and
//   - about every periodMs milliseconds (the redraw timer's pace; the task copes with late or missed calls).
// Run never blocks and may be called more often than asked, or from any of the registered callbacks.
//
//   VST3: Register -> the host's IRunLoop: registerEventHandler(handler, fd) and registerTimer(timer,
//         periodMs), one event handler and one timer per open view, both calling task.Run();
//         Unregister -> unregisterEventHandler and unregisterTimer.
//   VST2: Register stores the task; effEditIdle (about every 40 ms) calls task.Run(); Unregister forgets it.
//
// This interface is stable: bindings may rely on it as it stands.

namespace platform {

// The work of one open editor window.
class RunLoopTask {
public:
    // Reads the window's pending events without waiting, then fires due timers and paints.
    virtual void Run() = 0;

protected:
    ~RunLoopTask() = default;
};

class RunLoop {
public:
    virtual ~RunLoop() = default;
    // Starts calling task.Run() when fd is readable and about every periodMs; false when the loop cannot.
    virtual bool Register(RunLoopTask& task, int fd, unsigned periodMs) = 0;
    // Stops the calls for the task; none follows once this returns.
    virtual void Unregister(RunLoopTask& task) = 0;
};

} // namespace platform
