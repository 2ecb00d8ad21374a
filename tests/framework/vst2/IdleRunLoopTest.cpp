#include "framework/vst2/IdleRunLoop.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct CountingTask : platform::RunLoopTask {
    void Run() override {
        ++runs;
        if (onRun)
            onRun();
    }
    int runs = 0;
    std::function<void()> onRun;
};

TEST(IdleRunLoop, RunsEachRegisteredTaskOncePerIdle) {
    IdleRunLoop loop;
    CountingTask a, b;
    EXPECT_TRUE(loop.Register(a, 7, 8));
    EXPECT_FALSE(loop.Register(a, 7, 8)); // once per task
    EXPECT_TRUE(loop.Register(b, -1, 8));
    loop.RunTasks();
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(b.runs, 1);
    loop.Unregister(a);
    loop.RunTasks();
    EXPECT_EQ(a.runs, 1);
    EXPECT_EQ(b.runs, 2);
}

// A window closed while the tasks run (one task closing another editor) is not run after it unregistered.
TEST(IdleRunLoop, ATaskUnregisteredDuringTheRoundIsNotRun) {
    IdleRunLoop loop;
    CountingTask first, second;
    first.onRun = [&] { loop.Unregister(second); };
    loop.Register(first, 3, 8);
    loop.Register(second, 4, 8);
    loop.RunTasks();
    EXPECT_EQ(first.runs, 1);
    EXPECT_EQ(second.runs, 0);
    EXPECT_FALSE(loop.Empty());
}

} // namespace
