/*
 * Tests for TextReadout, a numeric read-out control, and for TextDrawGrowableString, built on the
 * DisplayTest fixture. Each test attaches controls to the fixture's editor, feeds values,
 * parameters or mouse events, and draws. It then checks the text produced, the pixels read back
 * with Pixel and the ink bounds from Ink. Some tests also check state the readout exposes: the
 * held maximum, the ripple's radius and alpha, the click point and the dirty flag.
 */
#include "DisplayTestFixture.h"

#include "framework/GrowableString.h"
#include "meter/display/TextDrawGrowableString.h"
#include "meter/display/TextReadout.h"

#include <string>
#include <vector>

namespace {

// A 160 by 30 rectangle; HasRed and the pixel-by-pixel comparisons scan exactly this area.
constexpr IRECT kReadoutRect{150, 425, 310, 455};

class TextReadoutTest : public DisplayTest {
protected:
    // Whether any pixel of the area is drawn in a strong red.
    bool HasRed(const IRECT& area) const {
        for (int32_t y = area.T; y < area.B; ++y) {
            for (int32_t x = area.L; x < area.R; ++x) {
                const uint32_t p = Pixel(x, y);
                // Pixels pack red in bits 16 to 23 and green in bits 8 to 15, and blue is ignored.
                // For example, 0xFFE01010 has red 224 and green 16, so it counts, while white
                // fails on green.
                if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60) {
                    return true;
                }
            }
        }
        return false;
    }
};

TEST_F(TextReadoutTest, TextsWithTheirUnits) {
    struct Case {
        double value;
        bool isLoudness;
        bool isRange;
        bool relative;
        bool lk;
        int32_t target;
        const char* text;
    };
    // Loudness values at or below -70 and other values at -100 show "-". -69.96 still prints
    // "-70.0 LUFS", so the cut-off applies to the raw value. Relative mode subtracts the target:
    // -18.04 - (-24) = 5.96 gives "6.0 LU". Range values ignore relative mode, and non-loudness
    // values always read dB.
    const Case cases[] = {
        {-70.0, true, false, false, false, -23, "-"},
        {-100.0, false, false, false, false, -23, "-"},
        {-69.96, true, false, false, false, -23, "-70.0 LUFS"},
        {-23.0, true, false, false, false, -23, "-23.0 LUFS"},
        {-23.0, true, false, true, false, -23, "0.0 LU"},
        {-18.04, true, false, true, false, -24, "6.0 LU"},
        {7.5, true, true, false, false, -23, "7.5 LU"},
        {7.5, true, true, true, false, -23, "7.5 LU"},
        {7.5, true, true, false, true, -24, "7.5 LK"},
        {-24.0, true, false, false, true, -24, "-24.0 LKFS"},
        {-20.0, true, false, true, true, -24, "4.0 LK"},
        {-0.5, false, false, false, false, -23, "-0.5 dB"},
        {-0.5, false, false, true, true, -24, "-0.5 dB"},
    };
    for (const Case& c : cases) {
        auto* readout = Attach(new TextReadout(&plug, &holder, kReadoutRect, kWhite, 26.0, c.isLoudness,
                                               &unitIsLK, &targetLevel, false, c.isRange));
        // The readout was given pointers to these fixture fields, so setting them after
        // construction still changes the text drawn below.
        targetLevel = c.target;
        unitIsLK = c.lk;
        // Parameter 16 carries the relative flag for each case.
        SetParameter(16, c.relative ? 1 : 0);
        readout->SetReadoutValue(c.value);
        readout->Draw(editor);
        EXPECT_STREQ(readout->Text(), c.text) << "value " << c.value;
        readout->Hide(true);
    }
}

TEST_F(TextReadoutTest, TruePeakTurnsRedAtTheThreshold) {
    auto* readout = Attach(new TextReadout(&plug, &holder, kReadoutRect, kWhite, 26.0, false, &unitIsLK,
                                           &targetLevel, true, false));
    auto* loudness = Attach(new TextReadout(&plug, &holder, IRECT{150, 90, 310, 125}, kWhite, 30.0, true,
                                            &unitIsLK, &targetLevel, false, false));
    // With parameter 7 at -1, the cases show an inclusive limit: -1.0 turns red while -1.1 does
    // not.
    SetParameter(7, -1);
    struct Case {
        double value;
        bool red;
    };
    for (const Case& c : {Case{-0.5, true}, Case{-1.0, true}, Case{-1.1, false}, Case{-30.0, false}}) {
        // With hold on, a lower value would otherwise keep showing the earlier maximum, and the
        // red test would see the wrong value.
        readout->ClearHeldMaximum();
        readout->SetReadoutValue(c.value);
        loudness->SetReadoutValue(c.value);
        DrawAll();
        EXPECT_EQ(HasRed(kReadoutRect), c.red) << c.value;
        EXPECT_FALSE(Ink(kReadoutRect).IsEmpty());
        // Loudness read-outs never warn.
        EXPECT_FALSE(HasRed(IRECT{150, 90, 310, 125})) << c.value;
    }
}

TEST_F(TextReadoutTest, TextIsCentredInTheRectangle) {
    auto* readout = Attach(new TextReadout(&plug, &holder, kReadoutRect, kWhite, 26.0, true, &unitIsLK,
                                           &targetLevel, false, false));
    readout->SetReadoutValue(-23.4);
    DrawAll();
    const IRECT ink = Ink(kReadoutRect);
    // The ink's horizontal centre must lie within 2 px of the rectangle's centre at x = 230.
    EXPECT_NEAR((ink.L + ink.R) / 2.0, (kReadoutRect.L + kReadoutRect.R) / 2.0, 2.0);
    EXPECT_GT(ink.T, kReadoutRect.T);
    EXPECT_LT(ink.B, kReadoutRect.B);
}

TEST_F(TextReadoutTest, HoldsTheMaximumUntilCleared) {
    auto* readout = Attach(new TextReadout(&plug, &holder, kReadoutRect, kWhite, 26.0, true, &unitIsLK,
                                           &targetLevel, true, false));
    // -100 marks a held maximum that nothing has raised yet.
    EXPECT_EQ(readout->HeldMaximum(), -100.0);
    for (double v : {-30.0, -12.0, -25.0}) {
        readout->SetReadoutValue(v);
    }
    // -25 after -12 leaves both the shown value and the held maximum at -12.
    EXPECT_EQ(readout->ReadoutValue(), -12.0);
    EXPECT_EQ(readout->HeldMaximum(), -12.0);

    IMouseState mouse{};
    // A click inside the rectangle clears the maximum. After that, -40 is shown, and -45 cannot
    // lower it until the next clear.
    readout->OnMouseDown(200, 440, &mouse);
    EXPECT_EQ(readout->HeldMaximum(), -100.0);
    readout->SetReadoutValue(-40.0);
    EXPECT_EQ(readout->ReadoutValue(), -40.0);
    readout->SetReadoutValue(-45.0);
    EXPECT_EQ(readout->ReadoutValue(), -40.0);
    readout->ClearHeldMaximum();
    readout->SetReadoutValue(-45.0);
    EXPECT_EQ(readout->ReadoutValue(), -45.0);
}

TEST_F(TextReadoutTest, AClickStartsAFadingRipple) {
    auto* readout = Attach(new TextReadout(&plug, &holder, kReadoutRect, kWhite, 26.0, true, &unitIsLK,
                                           &targetLevel, true, false));
    // Let the construction ripple around the origin run out.
    for (int32_t frame = 0; frame < 30; ++frame) {
        readout->Draw(editor);
    }
    // After 30 frames the construction ripple has faded to an alpha of 0.
    EXPECT_EQ(readout->rippleColour.A, 0);

    IMouseState mouse{};
    readout->OnMouseDown(160, 440, &mouse);
    readout->OnMouseUp(160, 440, &mouse);
    // Releasing the mouse restarts the ripple at full alpha.
    EXPECT_EQ(readout->rippleColour.A, 255);
    std::vector<int32_t> alphas;
    std::vector<int32_t> radii;
    for (int32_t frame = 0; frame < 25; ++frame) {
        readout->Draw(editor);
        if (readout->rippleColour.A > 0) {
            alphas.push_back(readout->rippleColour.A);
            radii.push_back(readout->rippleRadius);
        }
        if (frame == 2) {
            // The ripple lies under the text, light on the dark background, around the click.
            const uint32_t p = Pixel(160 + 25, 440);
            EXPECT_GT(p & 0xFF, 20u);
        }
    }
    // The radius grows 10 per frame, from 10 to 220, over 22 visible frames while the alpha falls
    // from 72 to 2. The next frame brings the radius to 230 at alpha 0, and it stays there through
    // the remaining frames.
    ASSERT_EQ(alphas.size(), 22u);
    EXPECT_EQ(alphas.front(), 72);
    EXPECT_EQ(alphas[1], 69);
    EXPECT_EQ(alphas[2], 65);
    EXPECT_EQ(alphas.back(), 2);
    EXPECT_EQ(radii.front(), 10);
    EXPECT_EQ(radii.back(), 220);
    EXPECT_EQ(readout->rippleRadius, 230);
}

TEST_F(TextReadoutTest, ADoubleClickActsAsTwoClicks) {
    auto* readout = Attach(new TextReadout(&plug, &holder, kReadoutRect, kWhite, 26.0, true, &unitIsLK,
                                           &targetLevel, true, false));
    // Because this returns true, the editor's double click below acts as a mouse down. It moves
    // the click point, restarts the ripple at radius 0 and clears the maximum that -10 had raised.
    EXPECT_TRUE(readout->DoubleClickAsMouseDown());
    IMouseState mouse{};
    editor->OnMouseDown(160, 430, &mouse);
    editor->OnMouseUp(160, 430, &mouse);
    for (int32_t frame = 0; frame < 5; ++frame) {
        readout->Draw(editor);
    }
    readout->SetReadoutValue(-10.0);
    editor->OnMouseDoubleClick(300, 450, &mouse);
    EXPECT_EQ(readout->clickX, 300);
    EXPECT_EQ(readout->clickY, 450);
    EXPECT_EQ(readout->rippleRadius, 0);
    EXPECT_EQ(readout->rippleColour.A, 255);
    EXPECT_EQ(readout->HeldMaximum(), -100.0);
}

TEST_F(TextReadoutTest, AClickWithoutHoldChangesNothingOnScreen) {
    auto* readout = Attach(new TextReadout(&plug, &holder, kReadoutRect, kWhite, 30.0, true, &unitIsLK,
                                           &targetLevel, false, false));
    readout->SetReadoutValue(-23.0);
    DrawAll();
    std::vector<uint32_t> before;
    for (int32_t y = kReadoutRect.T; y < kReadoutRect.B; ++y) {
        for (int32_t x = kReadoutRect.L; x < kReadoutRect.R; ++x) {
            before.push_back(Pixel(x, y));
        }
    }
    IMouseState mouse{};
    editor->OnMouseDown(200, 440, &mouse);
    editor->OnMouseUp(200, 440, &mouse);
    for (int32_t frame = 0; frame < 3; ++frame) {
        DrawAll();
    }
    size_t i = 0;
    for (int32_t y = kReadoutRect.T; y < kReadoutRect.B; ++y) {
        for (int32_t x = kReadoutRect.L; x < kReadoutRect.R; ++x) {
            ASSERT_EQ(Pixel(x, y), before[i++]) << x << ", " << y;
        }
    }
    EXPECT_EQ(readout->ReadoutValue(), -23.0);
}

TEST_F(TextReadoutTest, ReadoutsAreAlwaysDirty) {
    auto* readout = Attach(new TextReadout(&plug, &holder, kReadoutRect, kWhite, 30.0, true, &unitIsLK,
                                           &targetLevel, false, false));
    // SetClean has no lasting effect, so the editor always finds a dirty area to redraw.
    readout->SetClean();
    readout->SetClean();
    EXPECT_TRUE(readout->IsDirty());
    IRECT area;
    EXPECT_TRUE(editor->FindDirtyArea(area));
}

TEST_F(TextReadoutTest, GrowableStringCaptionShowsTheCurrentText) {
    GrowableString caption("LUFS");
    const IRECT rect{25, 490, 140, 520};
    auto* control = Attach(new TextDrawGrowableString(&plug, &holder, &caption, 26.0, kWhite, rect));
    DrawAll();
    const IRECT wide = Ink(rect);
    caption.Set("LU");
    control->SetDirty(false);
    DrawAll();
    const IRECT narrow = Ink(rect);
    EXPECT_LT(narrow.R - narrow.L, wide.R - wide.L - 10);
    EXPECT_NEAR((narrow.L + narrow.R) / 2.0, (rect.L + rect.R) / 2.0, 2.0);
    caption.Set("");
    DrawAll();
    EXPECT_TRUE(Ink(rect).IsEmpty());
}

} // namespace
