#pragma once

#include "framework/RecursiveLock.h"

#include <atomic>
#include <chrono>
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
