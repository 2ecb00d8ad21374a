#include "framework/ProcessingScope.h"

#include "framework/IEffectBase.h"

namespace {
// The plug-in whose process call runs on this thread, if any.
thread_local const IEffectBase* tProcessing = nullptr;
} // namespace

ProcessingScope::ProcessingScope(IEffectBase* effect) : lock_(effect->PluginLock()), previous_(tProcessing) {
    tProcessing = effect;
}

ProcessingScope::~ProcessingScope() {
    tProcessing = previous_;
}

bool ProcessingScope::Inside(const IEffectBase* effect) {
    return effect && tProcessing == effect;
}
