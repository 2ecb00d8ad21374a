#include "framework/RecursiveLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(RecursiveLock, OwnerMayEnterAgainAndOthersWaitUntilEveryEntryIsLeft) {
    RecursiveLock lock;
    std::atomic<bool> otherEntered{false};
    int shared = 0;
    std::thread other;
    {
        RecursiveLockGuard outer(&lock);
        {
            RecursiveLockGuard inner(&lock); // re-entry from the same thread
            shared = 1;
            other = std::thread([&] {
                RecursiveLockGuard guard(&lock);
                otherEntered = true;
                shared += 10;
            });
        }
        // One entry still held: the other thread must not get in.
        for (int i = 0; i < 50; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(otherEntered.load());
        shared = 2;
    }
    other.join();
    EXPECT_TRUE(otherEntered.load());
    EXPECT_EQ(shared, 12);
}

// Only the holder finds itself holding the lock, through every re-entry, and no one once it is left.
TEST(RecursiveLock, KnowsWhetherTheCallingThreadHoldsIt) {
    RecursiveLock lock;
    // Asks on a thread of its own, entering the lock first or not.
    const auto heldByAnotherThread = [&lock](bool enter) {
        std::atomic<bool> held{false};
        std::thread([&lock, &held, enter] {
            RecursiveLockGuard guard(enter ? &lock : nullptr);
            held = lock.HeldByThisThread();
        }).join();
        return held.load();
    };
    EXPECT_FALSE(lock.HeldByThisThread());
    {
        RecursiveLockGuard outer(&lock);
        {
            RecursiveLockGuard inner(&lock);
            EXPECT_TRUE(lock.HeldByThisThread());
        }
        EXPECT_TRUE(lock.HeldByThisThread());
        EXPECT_FALSE(heldByAnotherThread(false));
    }
    EXPECT_FALSE(lock.HeldByThisThread());
    EXPECT_TRUE(heldByAnotherThread(true));
    EXPECT_FALSE(lock.HeldByThisThread());
}

TEST(RecursiveLock, GuardsConcurrentUpdates) {
    RecursiveLock lock;
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            RecursiveLockGuard guard(&lock);
            RecursiveLockGuard again(&lock);
            ++counter;
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
}

// A guard without a lock (a plug-in not yet attached) must neither wait for a held lock nor leave an entry
// that another guard holds.
TEST(RecursiveLock, NullGuardNeitherWaitsNorLeavesAnotherEntry) {
    RecursiveLock lock;
    std::atomic<bool> probeEntered{false};
    std::thread probe;
    {
        RecursiveLockGuard held(&lock);
        std::thread([] { RecursiveLockGuard none(nullptr); }).join(); // would hang if it waited
        { RecursiveLockGuard none(nullptr); }
        probe = std::thread([&] {
            RecursiveLockGuard guard(&lock);
            probeEntered = true;
        });
        for (int i = 0; i < 50; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(probeEntered.load()); // the held entry is still held
    }
    probe.join();
    EXPECT_TRUE(probeEntered.load());
}

TEST(RecursiveLock, LeftWhenAScopeIsLeftEarly) {
    RecursiveLock lock;
    auto enterAndLeaveEarly = [&](bool early) {
        RecursiveLockGuard guard(&lock);
        if (early)
            return 1;
        return 2;
    };
    enterAndLeaveEarly(true);
    bool free = false;
    std::thread probe([&] {
        RecursiveLockGuard guard(&lock);
        free = true;
    });
    probe.join();
    EXPECT_TRUE(free);
}

} // namespace
