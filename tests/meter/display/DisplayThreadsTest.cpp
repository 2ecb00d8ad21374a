/*
 * Two tests have one thread call a meter's setters while the main thread draws the controls or
 * clears a held maximum, and then check that no value is lost. The first test feeds a bar, a
 * marker and two read-outs, draws 40 frames with clicks, and then compares the short-term text
 * with its value. The second test races a clear against updates for 200 rounds.
 */
#include "DisplayTestFixture.h"

#include "meter/display/MainMeter.h"
#include "meter/display/MeterTriangle.h"
#include "meter/display/TextReadout.h"

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using DisplayThreadsTest = DisplayTest;

// The audio thread feeds the bar, the marker and the read-outs while the editor draws them and clicks a
// held maximum away.
TEST_F(DisplayThreadsTest, EditorDrawsWhileTheAudioThreadFeeds) {
    auto* bar = Attach(new MainMeter(&plug, &holder, IRECT{70, 85, 95, 455}, kLightGrey, kBrickRed));
    auto* marker = Attach(new MeterTriangle(&plug, &holder, IRECT{125, 78, 140, 462}, kWhite));
    auto* shortTerm = Attach(new TextReadout(&plug, &holder, IRECT{150, 90, 310, 125}, kWhite, 30.0, true,
                                             &unitIsLK, &targetLevel, false, false));
    auto* maximum = Attach(new TextReadout(&plug, &holder, IRECT{150, 315, 310, 345}, kWhite, 26.0, true,
                                           &unitIsLK, &targetLevel, true, false));
    std::atomic<bool> stop{false};
    std::atomic<int32_t> fed{0};
    std::thread audio([&] {
        for (int32_t i = 0; !stop.load(); ++i, ++fed) {
            // Steps from -60 to -10.1 in 0.1 steps and then wraps, so i = 250 gives -35.0.
            const double loudness = -60.0 + (i % 500) * 0.1;
            bar->SetMeterValue(loudness);
            marker->SetMeterValue(loudness - 3.0);
            shortTerm->SetReadoutValue(loudness);
            maximum->SetReadoutValue(loudness);
        }
    });
    // Drawing starts only after 1000 values are in, so every frame races live updates.
    while (fed.load() < 1000) {
        std::this_thread::yield();
    }
    IMouseState mouse{};
    for (int32_t frame = 0; frame < 40; ++frame) {
        DrawAll();
        if (frame % 10 == 0) {
            // (200, 330) lies inside the maximum read-out's rectangle {150, 315, 310, 345}, so the
            // click clears its held maximum.
            editor->OnMouseDown(200, 330, &mouse);
            editor->OnMouseUp(200, 330, &mouse);
        }
    }
    stop = true;
    audio.join();
    // After the join, nothing changes the value, so this draw must show the last value fed.
    DrawAll();
    char expected[32];
    std::snprintf(expected, sizeof expected, "%0.1f LUFS", shortTerm->ReadoutValue());
    EXPECT_STREQ(shortTerm->Text(), expected);
}

// A clear that lands while the audio thread is updating the maximum is not overwritten with the old
// maximum: after it, only values fed later count.
TEST_F(DisplayThreadsTest, ClearingAHeldMaximumIsNotLostToAConcurrentUpdate) {
    auto* maximum = Attach(new TextReadout(&plug, &holder, IRECT{150, 315, 310, 345}, kWhite, 26.0, true,
                                           &unitIsLK, &targetLevel, true, false));
    for (int32_t round = 0; round < 200; ++round) {
        // 0.0 lies above -50, so a lost clear would leave 0.0 held and fail the checks below.
        maximum->SetReadoutValue(0.0);
        std::atomic<bool> cleared{false};
        std::thread audio([&] {
            for (int32_t fedAfterClear = 0; fedAfterClear < 20;) {
                // The flag is read before the set, so the count covers only updates that began
                // after the clear.
                const bool wasCleared = cleared.load();
                maximum->SetReadoutValue(-50.0);
                if (wasCleared) {
                    ++fedAfterClear;
                }
            }
        });
        std::this_thread::yield();
        maximum->ClearHeldMaximum();
        cleared = true;
        audio.join();
        ASSERT_EQ(maximum->HeldMaximum(), -50.0) << "round " << round;
        ASSERT_EQ(maximum->ReadoutValue(), -50.0) << "round " << round;
    }
}

} // namespace
