#pragma once

#include "framework/RecursiveLock.h"

#include <thread>

class IEffectBase;

// The scope of one host process call: holds the plug-in's lock and marks the calling thread as inside that
// plug-in's processing until the scope ends, when an enclosing scope's mark comes back. Both bindings send
// the parameter edits that start inside it to the host by their audio-thread route. The mark is the
// plug-in's, not the thread's: a thread-local variable of a module that a host loads is allocated on each
// thread's first use, which would be the audio thread's first process call.
class ProcessingScope {
public:
    explicit ProcessingScope(IEffectBase* effect);
    ~ProcessingScope();
    ProcessingScope(const ProcessingScope&) = delete;
    ProcessingScope& operator=(const ProcessingScope&) = delete;

    // Whether the calling thread is inside a process call of the effect.
    static bool Inside(const IEffectBase* effect);

private:
    RecursiveLockGuard lock_;
    IEffectBase* effect_;
    std::thread::id previous_;
};
