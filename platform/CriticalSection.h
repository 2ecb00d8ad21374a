#pragma once
// A recursive lock: the thread that holds it may enter again.

#include <mutex>

namespace platform {

class CriticalSection {
public:
    void Enter() { mutex.lock(); }
    bool TryEnter() { return mutex.try_lock(); }
    void Leave() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& section) : section(section) { section.Enter(); }
    ~CriticalSectionLock() { section.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& section;
};

} // namespace platform
