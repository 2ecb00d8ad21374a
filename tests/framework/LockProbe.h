#pragma once

#include "framework/RecursiveLock.h"
#include "framework/StateChunk.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

// At every Probe, lets another thread take the plug-in lock and counts the probes at which it could not.
class LockProbe {
public:
    explicit LockProbe(RecursiveLock* lock) : lock_(lock) {}
    ~LockProbe() {
        for (std::thread& thread : probes_)
            thread.join();
    }
    LockProbe(const LockProbe&) = delete;
    LockProbe& operator=(const LockProbe&) = delete;

    void Probe() {
        ++calls;
        auto taken = std::make_shared<std::atomic<bool>>(false);
        probes_.emplace_back([this, taken] {
            RecursiveLockGuard guard(lock_);
            *taken = true;
        });
        for (int i = 0; i < 400 && !*taken; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!*taken)
            ++callsHoldingTheLock;
    }

    int calls = 0;
    int callsHoldingTheLock = 0;

private:
    RecursiveLock* lock_;
    std::vector<std::thread> probes_;
};

// A plug-in that probes the plug-in lock as each save, load and check of a state begins: the plug-in takes
// the lock itself, as briefly as it can, and a binding that holds it around the whole copy holds the audio
// thread.
template <typename Effect> class LockProbing : public Effect {
public:
    using Effect::Effect;
    bool SaveState(StateChunk* chunk) override {
        saves.Probe();
        return Effect::SaveState(chunk);
    }
    int32_t LoadState(const StateChunk* chunk, int32_t position) override {
        loads.Probe();
        return Effect::LoadState(chunk, position);
    }
    int32_t StateEnd(const StateChunk* chunk, int32_t position) override {
        checks.Probe();
        return Effect::StateEnd(chunk, position);
    }

    LockProbe saves{this->PluginLock()};
    LockProbe loads{this->PluginLock()};
    LockProbe checks{this->PluginLock()};
};
