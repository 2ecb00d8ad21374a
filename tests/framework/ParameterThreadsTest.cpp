/*
 * Runs a writer thread that sweeps a parameter through normalised values from 0 to 1 while the
 * test thread keeps reading both its plain and its normalised value. It checks that no read,
 * however the two threads interleave, falls outside the defined range.
 */
#include "framework/IParameter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The audio thread writes a parameter (under the plug-in lock) while the editor's controls read it.
TEST(IParameterThreads, EditorReadsWhileTheAudioThreadWrites) {
    IParameter parameter;
    parameter.DefineDouble("Gain", 0, -60, 30, 0.5);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        for (int i = 0; i < 20000; ++i)
            parameter.SetFromNormalized((i % 100) / 99.0);
        done = true;
    });
    // Both start beyond the opposite bound, so the first read sets both.
    double lowest = 1e9;
    double highest = -1e9;
    while (!done) {
        const double value = parameter.Value();
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        const double normalised = parameter.NormalizedValue();
        ASSERT_GE(normalised, 0.0);
        ASSERT_LE(normalised, 1.0);
    }
    audio.join();
    EXPECT_GE(lowest, -60.0);
    EXPECT_LE(highest, 30.0);
}

} // namespace
