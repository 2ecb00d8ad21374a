/*
 * Tests ResetSwitch in a headless window, where it is wired to a distribution display, three
 * TextReadouts, a tracking switch, the plug's tracker and its analyzer. Measure fills all of these
 * with state. The tests then check that one click clears histories, loudness, tracker position,
 * histogram bins and held maxima. They also check that the click turns tracking on through one
 * host edit, but only when tracking was off. Further tests check that any mouse button and each
 * half of a double click reset, and that the press flash runs on clock ticks.
 */
#include "ControlTestSupport.h"
#include "ControlWindowFixture.h"

#include "meter/display/DistributionDisplay.h"
#include "meter/display/ResetSwitch.h"
#include "meter/display/Switches.h"
#include "meter/display/TextReadout.h"
#include "meter/engine/SlotHistory.h"

#include <string>
#include <vector>

namespace {

// Clicks at (280, 505) hit this box's middle, and the flash test samples pixels relative to its
// edges.
constexpr IRECT kResetRect{265, 490, 295, 520};

class ResetSwitchWindow : public ControlWindowTest {
protected:
    void SetUp() override {
        ControlWindowTest::SetUp();
        distribution = Attach(new DistributionDisplay(&plug, &holder, IRECT{320, 85, 430, 455}, kLightGrey,
                                                      kBrickRed, kLightBlue, kBlack));
        for (int32_t i = 0; i < 3; ++i) {
            maxima[i] = Attach(new TextReadout(&plug, &holder, IRECT{150, 315 + 55 * i, 310, 345 + 55 * i},
                                               kWhite, 26, i < 2, &unitIsLK, &targetLevel, true, false));
        }
        tracking = Attach(new TrackingSwitch(&plug, &holder, IRECT{900, 535, 920, 555}, kAmber, kDarkBrown));
        // The switch receives pointers to every object it clears, so they must be attached before
        // it.
        reset = Attach(new ResetSwitch(distribution, maxima[0], maxima[1], maxima[2], &plug.tracker,
                                       &plug.analyzer, &plug, &holder, kResetRect, kLightGrey, kBrickRed, 5));
    }
    double Total() const { return BinTotal(*distribution); }
    // Setting both the parameter and the editor keeps the tracking switch's shown value in step
    // with the plug.
    void SetTracking(bool on) {
        plug.ParameterAt(kParamTrackingLogger)->Set(on ? 1 : 0);
        editor->SetControlsFromPlug(kParamTrackingLogger, on ? 1 : 0, false);
    }
    // Some measurement: histories, results, bins, held maxima and a tracker position.
    void Measure() {
        // A constant -20 for five seconds leaves hundreds of histories and an integrated loudness
        // above -30, which the first test asserts.
        FeedProgramme(plug.analyzer, distribution, 5.0, [](double) { return -20.0; });
        for (TextReadout* maximum : maxima) {
            maximum->SetReadoutValue(-12.0);
        }
        // A nonzero position makes the return to 0 observable.
        plug.tracker.position = 12345;
    }

    // The readouts keep pointers to these two atomics, so they live in the fixture for its whole
    // lifetime.
    std::atomic<int32_t> targetLevel{-23};
    std::atomic<bool> unitIsLK{false};
    DistributionDisplay* distribution = nullptr;
    TextReadout* maxima[3] = {};
    TrackingSwitch* tracking = nullptr;
    ResetSwitch* reset = nullptr;
};

TEST_F(ResetSwitchWindow, PressStartsANewMeasurementAndReturnsToTheLiveEnd) {
    Measure();
    ASSERT_GT(plug.analyzer.histories.Size(), 400);
    ASSERT_GT(plug.analyzer.integratedLoudness, -30);
    ASSERT_GT(Total(), 400);
    // Tracking starts off so that the press has to switch it on and the host sees an edit.
    SetTracking(false);
    Open();
    // Draining the events from setup leaves only the click's events for the comparison below.
    HostEvents();

    Click(280, 505);
    EXPECT_LE(plug.analyzer.histories.Size(), 1);
    EXPECT_EQ(plug.analyzer.integratedLoudness, -100);
    EXPECT_EQ(plug.analyzer.shortTermLoudness, -100);
    EXPECT_EQ(plug.tracker.position.load(), 0);
    EXPECT_EQ(Total(), 0);
    for (TextReadout* maximum : maxima) {
        EXPECT_EQ(maximum->HeldMaximum(), TextReadout::kNoValue);
    }
    EXPECT_EQ(Value(kParamTrackingLogger), 1);
    EXPECT_DOUBLE_EQ(tracking->GetValue(), 1.0);
    // The press sends a single complete begin, perform and end edit that sets parameter 8 to 1.
    EXPECT_EQ(HostEvents(), (std::vector<std::string>{"begin 8", "perform 8 1", "end 8"}));

    // With tracking on already, a press resets but sends nothing.
    Measure();
    // A long clock advance keeps this click from pairing with the first one as a double click.
    platform::headless::AdvanceClock(1000);
    Click(280, 505);
    EXPECT_EQ(Total(), 0);
    EXPECT_TRUE(HostEvents().empty());
}

TEST_F(ResetSwitchWindow, AnyButtonAndEachClickOfADoubleClickReset) {
    Open();
    SlotHistory history;
    const auto countOne = [&](int64_t slot) {
        SlotValues values;
        values.shortTerm = -23.5f;
        history.Write(slot, values);
        // One short-term value written and counted for the same slot raises the bin total by
        // exactly one.
        distribution->UpdateHistogram(slot, slot, history, false, -100);
    };
    countOne(1);
    ASSERT_EQ(Total(), 1);
    Click(280, 505,
          platform::KeyRightButton); // a VST3 host: the button has no parameter, so it takes the click
    EXPECT_EQ(Total(), 0);

    platform::headless::AdvanceClock(1000);
    Click(280, 505);
    countOne(2);
    ASSERT_EQ(Total(), 1);
    // Only 50 units after the previous click, so the window reports a double click.
    platform::headless::AdvanceClock(50);
    Click(280, 505); // arrives as a double click
    EXPECT_EQ(Total(), 0);
}

TEST_F(ResetSwitchWindow, FlashesOnTheSevenTicksAfterAPress) {
    Open();
    platform::headless::AdvanceClock(100); // the redraws after construction are over
    EXPECT_FALSE(reset->IsDirty());
    Click(280, 505);
    // Inside the box, clear of the cross and the rounded corners.
    const int32_t x = kResetRect.L + 3;
    const int32_t y = (kResetRect.T + kResetRect.B) / 2;
    // Each advance of 8 is one tick. The box shows light grey for ticks 1 to 5 and brick red from
    // tick 6, while the press counter climbs to 7 and stays there.
    for (int32_t tick = 1; tick <= 9; ++tick) {
        platform::headless::AdvanceClock(8);
        const IARGB expected = tick <= 5 ? kLightGrey : kBrickRed;
        // The mask drops the alpha byte, because WindowPixel compares only RGB.
        EXPECT_EQ(WindowPixel(x, y), expected.ToPixel() & 0xFFFFFFu) << "tick " << tick;
        EXPECT_EQ(reset->PressCounter(), std::min(tick, 7)) << "tick " << tick;
    }
    EXPECT_FALSE(reset->IsDirty());
    // The white cross from (271, 496) to (289, 514) and back.
    const auto nearWhite = [&](int32_t px, int32_t py) {
        const uint32_t p = WindowPixel(px, py);
        // A threshold of 220 on each channel tolerates antialiasing along the cross's strokes.
        return ((p >> 16) & 0xFF) > 220 && ((p >> 8) & 0xFF) > 220 && (p & 0xFF) > 220;
    };
    EXPECT_TRUE(nearWhite(280, 505));
    EXPECT_TRUE(nearWhite(274, 511));
    EXPECT_TRUE(nearWhite(274, 498));
    // This point lies straight above the centre, between the cross's arms, so it keeps the box
    // colour.
    EXPECT_EQ(WindowPixel(280, 498), kBrickRed.ToPixel() & 0xFFFFFFu);
}

} // namespace
