/*
 * Adapts a host's VST3 IRunLoop to the platform RunLoop interface. Each registered task gets a
 * heap-allocated Handler, kept in handlers_. The handler is registered with the host as a timer
 * and, when a descriptor is given, as an event handler, and both routes call the task. Unregister
 * takes it out of the host loop, detaches it from its task and drops the reference the list held.
 * The host's own references may keep the handler alive after that, but it no longer does anything.
 */
#include "framework/vst3/Vst3RunLoop.h"

#include <algorithm>
#include <atomic>
#include <utility>

using namespace vst3;

// The host's event handler and timer for one task. The host may keep references of its own for a while; the
// handler forgets the task when it is unregistered, so late calls do nothing.
class Vst3RunLoop::Handler final : public IEventHandler, public ITimerHandler {
public:
    // The handler does not own the task. It only points at it until Forget.
    Handler(platform::RunLoopTask& task, std::function<void()> beforeTask)
        : task_(&task), beforeTask_(std::move(beforeTask)) {}

    tresult queryInterface(const TUID iid, void** obj) override {
        if (!obj)
            return kInvalidArgument;
        *obj = nullptr;
        if (!iid)
            return kInvalidArgument;
        if (FUnknown::iid.Matches(iid) || IEventHandler::iid.Matches(iid))
            *obj = static_cast<IEventHandler*>(this);
        else if (ITimerHandler::iid.Matches(iid))
            *obj = static_cast<ITimerHandler*>(this);
        else
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    uint32_t addRef() override { return refCount_.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The object is deleted when the last reference goes, whether the list's or the host's.
    uint32_t release() override {
        const uint32_t left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    void onFDIsSet(int) override { RunTask(); }
    void onTimer() override { RunTask(); }

    platform::RunLoopTask* Task() const { return task_; }
    // After this, any late timer or event call from the host returns without touching the task.
    void Forget() { task_ = nullptr; }

    bool eventRegistered = false;
    bool timerRegistered = false;

private:
    ~Handler() = default;
    // Called by the host: the editor's work (events, drawing, a new size's surface) may fail to allocate, and
    // nothing of that may reach the host.
    void RunTask() {
        try {
            if (!task_)
                return;
            if (beforeTask_)
                beforeTask_();
            task_->Run();
        } catch (...) {
        }
    }

    // This first reference belongs to Vst3RunLoop's handlers_. Unregister releases it.
    std::atomic<uint32_t> refCount_{1};
    platform::RunLoopTask* task_;
    const std::function<void()> beforeTask_;
};

Vst3RunLoop::Vst3RunLoop(IRunLoop* hostLoop, std::function<void()> beforeTask)
    : hostLoop_(hostLoop), beforeTask_(std::move(beforeTask)) {
    if (hostLoop_)
        hostLoop_->addRef();
}

Vst3RunLoop::~Vst3RunLoop() {
    // Each Unregister erases one entry, so the loop ends. Task() is never null here because Forget
    // only runs on handlers already removed from the list.
    while (!handlers_.empty())
        Unregister(*handlers_.back()->Task());
    if (hostLoop_)
        hostLoop_->release();
}

bool Vst3RunLoop::Register(platform::RunLoopTask& task, int fd, unsigned periodMs) {
    if (!hostLoop_)
        return false;
    // A task that is already registered is refused, so it never gets two handlers.
    const bool known =
        std::any_of(handlers_.begin(), handlers_.end(), [&](Handler* h) { return h->Task() == &task; });
    if (known)
        return false;
    Handler* handler = new Handler(task, beforeTask_);
    handlers_.push_back(handler);
    if (fd >= 0)
        handler->eventRegistered = hostLoop_->registerEventHandler(handler, fd) == kResultOk;
    // Hosts refuse a period of 0.
    handler->timerRegistered = hostLoop_->registerTimer(handler, std::max(periodMs, 1u)) == kResultOk;
    // If either host registration fails, Unregister undoes whichever one succeeded. Example: fd 5
    // is accepted but the timer is refused, so the event handler is unregistered and the call
    // returns false.
    if ((fd >= 0 && !handler->eventRegistered) || !handler->timerRegistered) {
        Unregister(task);
        return false;
    }
    return true;
}

void Vst3RunLoop::Unregister(platform::RunLoopTask& task) {
    const auto found =
        std::find_if(handlers_.begin(), handlers_.end(), [&](Handler* h) { return h->Task() == &task; });
    // Unknown tasks are ignored, so unregistering twice is harmless.
    if (found == handlers_.end())
        return;
    Handler* handler = *found;
    handlers_.erase(found);
    if (handler->eventRegistered)
        hostLoop_->unregisterEventHandler(handler);
    if (handler->timerRegistered)
        hostLoop_->unregisterTimer(handler);
    // The host registrations are removed first, then the task is detached, and only then is the
    // list's reference released, which may delete the handler.
    handler->Forget();
    handler->release();
}
