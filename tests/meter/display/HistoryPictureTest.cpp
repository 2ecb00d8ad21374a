#include "HistoryDisplayFixture.h"

#include "meter/display/MeterLines.h"
#include "meter/display/MeterTextScale.h"

#include <cairo.h>

#include <filesystem>
#include <string>

namespace {

// Writes pictures of the history graph with its scale, time labels and overview, fed by a generated
// programme, at Window Size 4 (1 minute) and 44 (24 hours) in each history mode, for a person to look at
// (in the build tree, see CORVANE_PICTURE_DIR).
class HistoryPicture : public HistoryDisplayTest,
                       public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {
protected:
    std::string Paint(int32_t mode, int32_t windowSize) {
        AttachGraph();
        Attach(new MeterLines(&plug, &holder, IRECT{475, 85, 485, 455}, kWhite, 1.0, &targetLevel));
        Attach(new MeterTextScale(&plug, &holder, IRECT{440, 76, 465, 464}, kWhite, 13.5, &targetLevel));
        AttachLabels();
        AttachOverview();
        SetMode(mode);
        SetParameter(kParamWindowSize, windowSize);
        graph->sampleRate = 48000;
        overview->sampleRate = 48000;
        labels->sampleRate = 48000.0;
        // 30 minutes of programme for the one-minute window, 20 hours for the day.
        const int64_t length = windowSize == 4 ? 180000 : 7200000;
        FillProgramme(history, length);
        tracker.startSecondsOfDay = 9 * 3600 + 1234;
        tracker.position = (length - 1) * 480;
        tracker.runningHostPosition = (length - 1) * 480;
        DrawAll(); // the span is read at the draw, the live end at the next update
        Update((length - 1) * 480);
        IMouseState mouse{};
        graph->OnMouseOver(700, 200, &mouse);
        DrawAll();

        const std::filesystem::path folder = CORVANE_PICTURE_DIR;
        std::filesystem::create_directories(folder);
        const char* modes[] = {"", "elapsed", "timecode", "systemtime"};
        const std::string name =
            std::string("history-") + modes[mode] + "-window" + std::to_string(windowSize) + ".png";
        const std::string path = (folder / name).string();
        EXPECT_EQ(cairo_surface_write_to_png(holder.imageSurface, path.c_str()), CAIRO_STATUS_SUCCESS);
        return path;
    }
};

TEST_P(HistoryPicture, GraphOverviewAndLabels) {
    const auto [mode, windowSize] = GetParam();
    EXPECT_TRUE(std::filesystem::exists(Paint(mode, windowSize)));
    // Something of the curves, the labels and the strip is drawn.
    EXPECT_FALSE(Ink(IRECT{500, 200, 900, 455}).IsEmpty());
    EXPECT_FALSE(Ink(kLabelsRect).IsEmpty());
    EXPECT_FALSE(Ink(kOverviewRect).IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(ModesAndWindows, HistoryPicture,
                         ::testing::Values(std::pair{1, 4}, std::pair{1, 44}, std::pair{2, 4},
                                           std::pair{2, 44}, std::pair{3, 4}, std::pair{3, 44}));

} // namespace
