#include "framework/ProcessingScope.h"
#include "tests/framework/TestEffect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The one processing scope of both bindings: which plug-in the calling thread processes, nested scopes, and
// the plug-in lock held for the scope's life.
TEST(ProcessingScope, MarksOnlyThisThreadAndThisPlugInWhileHoldingItsLock) {
    TestEffect first, second;
    EXPECT_FALSE(ProcessingScope::Inside(&first));
    EXPECT_FALSE(ProcessingScope::Inside(nullptr));
    std::atomic<bool> otherEntered{false};
    std::thread other;
    {
        ProcessingScope outer(&first);
        EXPECT_TRUE(ProcessingScope::Inside(&first));
        EXPECT_FALSE(ProcessingScope::Inside(&second));
        {
            // A plug-in that processes another one inside its call (a host in a plug-in): each keeps its own
            // mark, and the enclosing call goes on.
            ProcessingScope inner(&second);
            EXPECT_TRUE(ProcessingScope::Inside(&second));
            EXPECT_TRUE(ProcessingScope::Inside(&first));
            {
                ProcessingScope again(&first);
                EXPECT_TRUE(ProcessingScope::Inside(&first));
            }
            EXPECT_TRUE(ProcessingScope::Inside(&first)) << "a nested scope of the same plug-in";
        }
        EXPECT_FALSE(ProcessingScope::Inside(&second));
        EXPECT_TRUE(ProcessingScope::Inside(&first)); // the enclosing mark comes back
        bool seenElsewhere = true;
        std::thread([&] { seenElsewhere = ProcessingScope::Inside(&first); }).join();
        EXPECT_FALSE(seenElsewhere);

        other = std::thread([&] {
            RecursiveLockGuard guard(first.PluginLock());
            otherEntered = true;
        });
        for (int i = 0; i < 50; ++i)
            std::this_thread::yield();
        EXPECT_FALSE(otherEntered.load()); // the scope holds the plug-in lock
    }
    other.join();
    EXPECT_TRUE(otherEntered.load());
    EXPECT_FALSE(ProcessingScope::Inside(&first));
}

} // namespace
