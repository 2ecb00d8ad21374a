#include "framework/ProcessingScope.h"

#include "framework/IEffectBase.h"

// Only the marking thread writes its own id into the mark, so a relaxed read tells any thread whether it is
// the one inside.
ProcessingScope::ProcessingScope(IEffectBase* effect)
    : lock_(effect->PluginLock()), effect_(effect),
      previous_(effect->processingThread_.load(std::memory_order_relaxed)) {
    effect->processingThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

ProcessingScope::~ProcessingScope() {
    effect_->processingThread_.store(previous_, std::memory_order_relaxed);
}

bool ProcessingScope::Inside(const IEffectBase* effect) {
    return effect && effect->processingThread_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}
