/*
 * Tests of PollRunLoop, which runs each registered RunLoopTask when its descriptor turns readable
 * or its period has passed. Pipes supply the descriptors: one that is never written stays quiet,
 * one written once wakes its task. CountingTask counts its runs and calls an optional hook from
 * inside Run, which the tests use to drain the pipe or to unregister another task in the middle of
 * a round.
 */
#include "platform/PollRunLoop.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

namespace {

using platform::PollRunLoop;
using platform::RunLoopTask;

struct CountingTask : RunLoopTask {
    int runs = 0;
    std::function<void()> onRun;
    void Run() override {
        ++runs;
        if (onRun)
            onRun();
    }
};

struct Pipe {
    int ends[2] = {-1, -1};
    // EXPECT rather than ASSERT, since a constructor cannot return early from the test.
    Pipe() { EXPECT_EQ(pipe(ends), 0); }
    ~Pipe() {
        close(ends[0]);
        close(ends[1]);
    }
    int Read() const { return ends[0]; }
    void Write() const { EXPECT_EQ(write(ends[1], "x", 1), 1); }
    void Drain() const {
        char byte;
        EXPECT_EQ(read(ends[0], &byte, 1), 1);
    }
};

TEST(PollRunLoop, RunsATaskWhenItsDescriptorIsReadableAndWhenItsPeriodPassed) {
    PollRunLoop loop;
    Pipe quiet;
    CountingTask timed;
    ASSERT_TRUE(loop.Register(timed, quiet.Read(), 20));
    loop.RunFor(110);
    // About every 20 ms: allow for a slow machine, but never far more often.
    EXPECT_GE(timed.runs, 2);
    EXPECT_LE(timed.runs, 6);

    Pipe busy;
    CountingTask woken;
    // Draining inside Run matters: a byte left in the pipe keeps the descriptor readable and the
    // task would keep running.
    woken.onRun = [&] { busy.Drain(); };
    // A 60-second period means only the write can wake the task within the 1000 ms wait.
    ASSERT_TRUE(loop.Register(woken, busy.Read(), 60000));
    busy.Write();
    EXPECT_TRUE(loop.RunUntil([&] { return woken.runs == 1; }, 1000));
}

TEST(PollRunLoop, RefusesTwiceTheSameTaskOrNoDescriptorAndStopsOnUnregister) {
    PollRunLoop loop;
    Pipe pipe;
    CountingTask task;
    // A task without a descriptor is refused, and so is a second registration of the same task.
    EXPECT_FALSE(loop.Register(task, -1, 10));
    ASSERT_TRUE(loop.Register(task, pipe.Read(), 10));
    EXPECT_FALSE(loop.Register(task, pipe.Read(), 10));
    EXPECT_EQ(loop.TaskCount(), 1u);
    loop.Unregister(task);
    EXPECT_EQ(loop.TaskCount(), 0u);
    // After Unregister a readable descriptor no longer runs the task.
    pipe.Write();
    loop.RunFor(30);
    EXPECT_EQ(task.runs, 0);
}

TEST(PollRunLoop, ATaskThatUnregistersAnotherInItsRunKeepsItFromRunning) {
    PollRunLoop loop;
    Pipe pipe;
    CountingTask first;
    CountingTask second;
    first.onRun = [&] { loop.Unregister(second); };
    ASSERT_TRUE(loop.Register(first, pipe.Read(), 5));
    ASSERT_TRUE(loop.Register(second, pipe.Read(), 5));
    // Both readable in the same round: the first runs and takes the second away before its turn.
    pipe.Write();
    loop.RunFor(30);
    EXPECT_GE(first.runs, 1);
    EXPECT_EQ(second.runs, 0);
}

} // namespace
