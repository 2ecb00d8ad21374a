#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

// The re-entrant plug-in lock: the thread that holds it may enter again; it is free once every entry left.
class RecursiveLock {
public:
    void Enter() {
        mutex_.lock();
        if (depth_++ == 0)
            owner_.store(pthread_self(), std::memory_order_relaxed);
    }
    void Leave() {
        if (--depth_ == 0)
            owner_.store(kNoOwner, std::memory_order_relaxed);
        mutex_.unlock();
    }
    // Whether the calling thread holds the lock: only the holder ever finds its own id there.
    bool HeldByThisThread() const { return owner_.load(std::memory_order_relaxed) == pthread_self(); }

private:
    std::recursive_mutex mutex_;
    int32_t depth_ = 0; // changed only by the holder
    // The holder's thread handle (no thread's handle is 0).
    static constexpr pthread_t kNoOwner = 0;
    std::atomic<pthread_t> owner_{kNoOwner};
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

// Takes a lock that is always taken before the plug-in lock, never inside it. A thread that already holds the
// plug-in lock (a host calling back from inside a call of ours) only tries it, since the thread that holds it
// may be waiting for the plug-in lock: the caller must do without it when it is not owned.
template <typename Mutex> std::unique_lock<Mutex> LockBeforePluginLock(Mutex& mutex, const RecursiveLock& plugin) {
    std::unique_lock<Mutex> lock(mutex, std::defer_lock);
    if (plugin.HeldByThisThread())
        lock.try_lock();
    else
        lock.lock();
    return lock;
}
