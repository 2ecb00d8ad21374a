#pragma once

#include <mutex>

// The re-entrant plug-in lock: the thread that holds it may enter again; it is free once every entry left.
class RecursiveLock {
public:
    void Enter() { mutex_.lock(); }
    void Leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Enters the lock for the guard's scope; does nothing with a null lock.
class RecursiveLockGuard {
public:
    explicit RecursiveLockGuard(RecursiveLock* lock) : lock_(lock) {
        if (lock_)
            lock_->Enter();
    }
    ~RecursiveLockGuard() {
        if (lock_)
            lock_->Leave();
    }
    RecursiveLockGuard(const RecursiveLockGuard&) = delete;
    RecursiveLockGuard& operator=(const RecursiveLockGuard&) = delete;

private:
    RecursiveLock* lock_;
};
