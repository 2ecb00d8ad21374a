#pragma once

#include "framework/RecursiveLock.h"

class IEffectBase;

// The scope of one host process call: holds the plug-in's lock and marks the calling thread as inside that
// plug-in's processing until the scope ends, when an enclosing scope's mark comes back. Both bindings send
// the parameter edits that start inside it to the host by their audio-thread route.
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
    const IEffectBase* previous_;
};
