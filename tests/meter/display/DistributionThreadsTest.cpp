#include "ControlTestSupport.h"
#include "DisplayTestFixture.h"

#include "framework/RecursiveLock.h"
#include "meter/display/DistributionDisplay.h"
#include "meter/display/ResetSwitch.h"
#include "meter/display/TextReadout.h"
#include "meter/engine/LoudnessAnalyzer.h"
#include "meter/engine/TransportTracker.h"

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

using DistributionThreadsTest = DisplayTest;

// The audio thread measures blocks under the plug-in lock and feeds the distribution per sample while the
// editor draws it and presses the reset button. The reset's steps hold the plug-in lock, so at the start of
// every block the bins count no more slots than the history holds (a reset seen half done would leave the
// counts of slots that the analyzer's second reset threw away).
TEST_F(DistributionThreadsTest, EditorDrawsAndResetsWhileTheAudioThreadFeeds) {
    LoudnessAnalyzer analyzer(&plug);
    TransportTracker tracker(&plug);
    constexpr double rate = 48000;
    analyzer.SetProcessingConfiguration(rate, 1);
    analyzer.channelConfiguration = Mono;
    analyzer.configurationChannelCount = 1;
    auto* distribution = Attach(new DistributionDisplay(&plug, &holder, IRECT{320, 85, 430, 455}, kLightGrey,
                                                        kBrickRed, kLightBlue, kBlack));
    distribution->SetSampleRate(rate);
    auto* maximum = Attach(new TextReadout(&plug, &holder, IRECT{150, 315, 310, 345}, kWhite, 26.0, true,
                                           &unitIsLK, &targetLevel, true, false));
    Attach(new ResetSwitch(distribution, maximum, nullptr, nullptr, &tracker, &analyzer, &plug, &holder,
                           IRECT{265, 490, 295, 520}, kLightGrey, kBrickRed, 5));

    std::atomic<bool> stop{false};
    std::atomic<int32_t> blocks{0};
    std::atomic<int32_t> halfResets{0};
    std::atomic<int64_t> fed{0};
    std::thread audio([&] {
        int64_t frame = 0;
        while (!stop.load()) {
            RecursiveLockGuard guard(plug.PluginLock());
            if (BinTotal(*distribution) > static_cast<double>(analyzer.histories.Size())) {
                ++halfResets;
            }
            for (int32_t i = 0; i < 480; ++i, ++frame) {
                const double sample =
                    0.1 * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(frame) / rate);
                const double* inputs[] = {&sample};
                analyzer.position = tracker.position.load();
                analyzer.ProcessSample(inputs, 0);
                tracker.AdvancePosition();
                distribution->UpdateHistogram(analyzer.slotSteps, analyzer.slotIndex, analyzer.histories,
                                              analyzer.slotExisted, analyzer.replacedShortTerm);
                maximum->SetReadoutValue(analyzer.shortTermLoudness);
            }
            ++blocks;
            fed = frame;
        }
    });
    while (blocks.load() < 400) {
        std::this_thread::yield();
    }
    IMouseState mouse{};
    for (int32_t frame = 0; frame < 60; ++frame) {
        DrawAll();
        if (frame % 6 == 0) {
            editor->OnMouseDown(280, 505, &mouse);
            editor->OnMouseUp(280, 505, &mouse);
        }
    }
    stop = true;
    audio.join();
    DrawAll();
    EXPECT_EQ(halfResets.load(), 0);
    // The presses restarted the position.
    EXPECT_LT(tracker.position.load(), fed.load());
    EXPECT_EQ(distribution->fineCurve.size(), 370u);
}

} // namespace
