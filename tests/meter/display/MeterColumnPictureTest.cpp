/*
 * Builds a full meter column out of display controls on the fixture's editor, feeds them fixed
 * readings, draws thirty frames and writes the editor's image surface out as a PNG, then checks a
 * few pixels and the editor size. Paint sets the shared scale first, because Scaled multiplies
 * every editor coordinate by it, so positions, font sizes, line widths and corner radii all grow
 * together. One test paints at scale 1 with parameter 16 at 0 and the LUFS caption; the other
 * paints at 1.6 with parameter 16 at 1 and the LU caption.
 */
#include "DisplayTestFixture.h"

#include "framework/GrowableString.h"
#include "meter/display/MainMeter.h"
#include "meter/display/MeterLines.h"
#include "meter/display/MeterTextScale.h"
#include "meter/display/MeterTriangle.h"
#include "meter/display/RoundedRect.h"
#include "meter/display/TextDraw.h"
#include "meter/display/TextDrawGrowableString.h"
#include "meter/display/TextReadout.h"

#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// Writes pictures of the meter column and its read-outs, laid out as in the editor and fed with typical
// values, at the base size and scaled up, for a person to look at (in the build tree, see
// CORVANE_PICTURE_DIR).
class MeterColumnPicture : public DisplayTest {
protected:
    // Rounds each edge on its own: at scale 1.6 the rectangle (15, 15, 920, 65) becomes (24, 24,
    // 1472, 104), so a width can be one pixel off the rounded scaled width.
    IRECT Scaled(int32_t l, int32_t t, int32_t r, int32_t b) const {
        return {static_cast<int32_t>(std::lround(l * scale)), static_cast<int32_t>(std::lround(t * scale)),
                static_cast<int32_t>(std::lround(r * scale)), static_cast<int32_t>(std::lround(b * scale))};
    }

    std::string Paint(double pictureScale, bool relative) {
        // Must be set before any Scaled call below, since they read this field.
        scale = pictureScale;
        // 935 x 575 is the base editor size; at 1.6 it becomes 1496 x 920, which the larger test
        // checks.
        editor->Resize(static_cast<int32_t>(std::lround(935 * scale)),
                       static_cast<int32_t>(std::lround(575 * scale)));
        // The GUI-resizing layer scales every control's rectangle, the background's too.
        editor->GetControl(0)->SetDrawRECT(IRECT{0, 0, editor->Width(), editor->Height()});
        const double s = scale;
        Attach(new RoundedRect(&plug, &holder, Scaled(15, 15, 920, 65), kBrickRed, 5 * s));
        Attach(new TextDraw(&plug, &holder, "Corvane Loudness Meter", 32 * s, kWhite, Scaled(15, 15, 920, 65),
                            kTextMiddle));
        // The bar and the triangle keep their pointers so that their values can be set once every
        // control is attached.
        auto* bar = Attach(new MainMeter(&plug, &holder, Scaled(70, 85, 95, 455), kLightGrey, kBrickRed));
        Attach(new MeterTextScale(&plug, &holder, Scaled(15, 76, 40, 464), kWhite, 13.5 * s, &targetLevel));
        Attach(new MeterLines(&plug, &holder, Scaled(50, 85, 60, 455), kWhite, 1 * s, &targetLevel));
        Attach(new MeterLines(&plug, &holder, Scaled(105, 85, 115, 455), kWhite, 1 * s, &targetLevel));
        auto* marker = Attach(new MeterTriangle(&plug, &holder, Scaled(125, 78, 140, 462), kWhite));
        Attach(new TextDrawGrowableString(&plug, &holder, &unitCaption, 26 * s, kWhite,
                                          Scaled(25, 490, 140, 520)));

        struct Box {
            int32_t top;
            int32_t bottom;
            IARGB colour;
        };
        // Three green boxes sit behind the three large read-outs, and one dark box from 310 to 480
        // sits behind the three smaller ones (tops 315, 370 and 425, the last ending at 425 + 30 +
        // 20 = 475).
        for (const Box& box : {Box{85, 150, kGreen}, Box{160, 225, kGreen}, Box{235, 300, kGreen},
                               Box{310, 480, IARGB{255, 35, 35, 35}}}) {
            Attach(new RoundedRect(&plug, &holder, Scaled(150, box.top, 310, box.bottom), box.colour, 5 * s));
        }
        struct Readout {
            int32_t top;
            const char* caption;
            double fontSize;
            bool isLoudness;
            bool hold;
            bool isRange;
            double value;
        };
        const Readout readouts[] = {
            {90, "Short Term", 30, true, false, false, -19.6},
            {165, "Integrated", 30, true, false, false, -23.1},
            {240, "Loudness Range", 30, true, false, true, 7.4},
            {315, "Momentary Max", 26, true, true, false, -12.3},
            {370, "Short Term Max", 26, true, true, false, -16.8},
            {425, "True Peak Max", 26, false, true, false, -0.4},
        };
        for (const Readout& r : readouts) {
            // Size-30 read-outs get 35 units of height and size-26 ones get 30, and each caption
            // takes the next 20 units: Short Term fills 90 to 125, then 125 to 145, inside its 85
            // to 150 box.
            const int32_t height = r.fontSize == 30 ? 35 : 30;
            auto* readout = Attach(new TextReadout(&plug, &holder, Scaled(150, r.top, 310, r.top + height),
                                                   kWhite, r.fontSize * s, r.isLoudness, &unitIsLK,
                                                   &targetLevel, r.hold, r.isRange));
            Attach(new TextDraw(&plug, &holder, r.caption, 16 * s, kWhite,
                                Scaled(150, r.top + height, 310, r.top + height + 20), kTextMiddle));
            readout->SetReadoutValue(r.value);
        }

        // Switched together with the caption, so that both read the same way in one picture.
        SetParameter(16, relative ? 1 : 0);
        unitCaption.Set(relative ? "LU" : "LUFS");
        bar->SetMeterValue(-14.2);
        marker->SetMeterValue(-19.6);
        // Enough frames for the read-outs' first ripple (around the origin, outside them) to run out.
        for (int32_t frame = 0; frame < 30; ++frame) {
            DrawAll();
        }

        const std::filesystem::path folder = CORVANE_PICTURE_DIR;
        std::filesystem::create_directories(folder);
        // Gives names such as meter-column-935x575.png and meter-column-1496x920-relative.png, so
        // the two tests write separate files.
        const std::string name = "meter-column-" + std::to_string(editor->Width()) + "x" +
                                 std::to_string(editor->Height()) + (relative ? "-relative" : "") + ".png";
        const std::string path = (folder / name).string();
        // EXPECT rather than ASSERT, so the path is still returned on failure and the caller's
        // existence check reports it too.
        EXPECT_EQ(cairo_surface_write_to_png(holder.imageSurface, path.c_str()), CAIRO_STATUS_SUCCESS);
        return path;
    }

    double scale = 1.0;
    GrowableString unitCaption{"LUFS"};
};

TEST_F(MeterColumnPicture, AtBaseSize) {
    const std::string path = Paint(1.0, false);
    EXPECT_TRUE(std::filesystem::exists(path));
    // At meter value -14.2, x 82 lies inside the bar (70 to 95): it is expected light grey low
    // down at y 420 and background colour high up at y 100.
    EXPECT_TRUE(IsColour(82, 420, kLightGrey));
    EXPECT_TRUE(IsColour(82, 100, kBackgroundColour));
}

TEST_F(MeterColumnPicture, RelativeAtALargerSize) {
    const std::string path = Paint(1.6, true);
    EXPECT_TRUE(std::filesystem::exists(path));
    // 935 × 1.6 = 1496.
    EXPECT_EQ(editor->Width(), 1496);
}

} // namespace
