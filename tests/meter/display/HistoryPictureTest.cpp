#include "HistoryDisplayFixture.h"

#include "meter/display/CorvaneCairoArrayPath.h"
#include "meter/display/MeterLines.h"
#include "meter/display/MeterTextScale.h"
#include "meter/display/corvane_cairo_gui.h"

#include <cairo.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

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

// The day's window over 6 minutes, 6 hours and 24 hours of history (36 k, 2.16 M and 8.64 M slots), where
// the curves crowd hundreds and about four points into each pixel they cover, or spread one point to each
// pixel over the whole width: a picture of the displays for a person to look at, and the graph's curves as it
// draws them (coverage computed per column) beside cairo's fill and stroke of the paths through every point,
// which must cover the same pixels but for anti-aliased edges.
class CrowdedHistoryPicture : public HistoryDisplayTest, public ::testing::WithParamInterface<int64_t> {
protected:
    static constexpr int32_t kWidth = kGraphRect.R - kGraphRect.L;
    static constexpr int32_t kHeight = kGraphRect.B - kGraphRect.T;

    void Paint(int64_t length) {
        AttachGraph();
        AttachLabels();
        AttachOverview();
        SetMode(1);
        SetParameter(kParamWindowSize, 44);
        graph->sampleRate = 48000;
        overview->sampleRate = 48000;
        labels->sampleRate = 48000.0;
        FillProgramme(history, length);
        tracker.position = (length - 1) * 480;
        DrawAll();
        Update((length - 1) * 480);
        DrawAll();
        Write(holder.imageSurface, "history-elapsed-window44-" + std::to_string(length) + "slots.png");
    }

    static void Write(cairo_surface_t* surface, const std::string& name) {
        const std::filesystem::path folder = CORVANE_PICTURE_DIR;
        std::filesystem::create_directories(folder);
        EXPECT_EQ(cairo_surface_write_to_png(surface, (folder / name).string().c_str()),
                  CAIRO_STATUS_SUCCESS);
    }

    // The graph's short-term and momentary curves over the background: painted by the graph, or by cairo
    // from paths through every point of each curve (the area under the short-term curve at 100/255 and its
    // line of width 3 in the colours above and below the split, then the momentary line of width 2 at
    // 150/255, round joins).
    cairo_surface_t* PaintCurves(bool cairoPaths) const {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
        cairo_t* context = cairo_create(surface);
        cairo_translate(context, -kGraphRect.L, -kGraphRect.T);
        SetSourceColour(context, kBackgroundColour);
        cairo_paint(context);
        const double split = kHeight / static_cast<double>(graph->zoom) * (graph->offset - graph->split);
        if (!cairoPaths) {
            graph->PaintLoudnessCurves(context, split);
        } else {
            CorvaneCairoArrayPath path;
            path.rangeLow = graph->offset - graph->zoom;
            path.rangeHigh = graph->offset;
            path.x1 = graph->curveStartX;
            path.x2 = graph->curveEndX;
            path.y1 = kGraphRect.T;
            path.y2 = kGraphRect.B;
            auto line = [&](const std::vector<float>& curve) {
                const auto n = static_cast<int32_t>(curve.size());
                path.DrawArrayPath(context, curve.data(), n, n);
                return TakePath(context);
            };
            cairo_path_t* shortTerm = line(graph->drawing.graph.curves.shortTerm);
            cairo_append_path(context, shortTerm);
            path.ClosePathToBase(context);
            cairo_path_t* area = TakePath(context);
            cairo_path_t* momentary = line(graph->drawing.graph.curves.momentary);
            const struct {
                double top;
                double height;
                IARGB colour;
            } bands[] = {{kGraphRect.T, split, kBrickRed},
                         {kGraphRect.T + split, kHeight - split, kLightBlue}};
            for (const auto& band : bands) {
                cairo_reset_clip(context);
                cairo_rectangle(context, kGraphRect.L, band.top, kWidth, band.height);
                cairo_clip(context);
                SetSourceColour(context, band.colour, 100.0 / 255.0);
                FillPath(context, area);
                SetSourceColour(context, band.colour);
                StrokePath(context, shortTerm, 3.0);
            }
            cairo_reset_clip(context);
            SetSourceColour(context, kLightGrey, 150.0 / 255.0);
            StrokePath(context, momentary, 2.0);
            for (cairo_path_t* p : {area, shortTerm, momentary})
                cairo_path_destroy(p);
        }
        cairo_destroy(context);
        cairo_surface_flush(surface);
        return surface;
    }
};

// Per channel, how far a pixel lies outside the range of the other picture's pixels around it (one pixel
// each way), so that an edge moved by less than a pixel counts as no difference.
int32_t DistanceFromNeighbours(cairo_surface_t* picture, cairo_surface_t* other, int32_t x, int32_t y) {
    const int32_t width = cairo_image_surface_get_width(picture);
    const int32_t height = cairo_image_surface_get_height(picture);
    auto at = [](cairo_surface_t* surface, int32_t px, int32_t py) {
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + py * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[px];
    };
    int32_t distance = 0;
    for (const int32_t shift : {16, 8, 0}) {
        const auto value = static_cast<int32_t>((at(picture, x, y) >> shift) & 0xFF);
        int32_t low = 255;
        int32_t high = 0;
        for (int32_t ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ++ny) {
            for (int32_t nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); ++nx) {
                const auto v = static_cast<int32_t>((at(other, nx, ny) >> shift) & 0xFF);
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        distance = std::max({distance, low - value, value - high});
    }
    return distance;
}

TEST_P(CrowdedHistoryPicture, CurvesCoverThePixelsOfCairosFillAndStroke) {
    const int64_t length = GetParam();
    Paint(length);
    // A point or more to each pixel the data covers.
    ASSERT_GE(static_cast<double>(graph->drawing.graph.curves.shortTerm.size()) /
                  (graph->curveEndX - graph->curveStartX),
              0.99);

    cairo_surface_t* cairoPaths = PaintCurves(true);
    cairo_surface_t* coverage = PaintCurves(false);
    Write(cairoPaths, "history-curves-" + std::to_string(length) + "slots-cairo.png");
    Write(coverage, "history-curves-" + std::to_string(length) + "slots-coverage.png");
    // Pixels outside the range of the other picture's pixels around them by more than 16 of 255 in a
    // channel: only a few, where anti-aliased edges differ; a translucent line covered twice, or a line or
    // area missing somewhere, differs in thousands. And pixels more than 48 apart in a channel, neighbours
    // aside: hardly any; a line too thin or too thick by a fraction of a pixel, or an edge row lost or
    // misplaced, differs in dozens to thousands.
    int32_t differing = 0;
    int32_t farApart = 0;
    int32_t inked = 0;
    const uint32_t background = kBackgroundColour.ToPixel() & 0xFFFFFFu;
    auto at = [](cairo_surface_t* surface, int32_t x, int32_t y) {
        const unsigned char* row =
            cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const uint32_t*>(row)[x];
    };
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t theirs = at(cairoPaths, x, y);
            const uint32_t ours = at(coverage, x, y);
            inked += (theirs & 0xFFFFFFu) != background ? 1 : 0;
            const int32_t distance = std::max(DistanceFromNeighbours(coverage, cairoPaths, x, y),
                                              DistanceFromNeighbours(cairoPaths, coverage, x, y));
            differing += distance > 16 ? 1 : 0;
            int32_t apart = 0;
            for (const int32_t shift : {16, 8, 0}) {
                apart = std::max(apart, std::abs(static_cast<int32_t>((theirs >> shift) & 0xFF) -
                                                 static_cast<int32_t>((ours >> shift) & 0xFF)));
            }
            farApart += apart > 48 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 500);
    EXPECT_LE(differing, inked / 100) << differing << " of " << inked << " inked pixels";
    EXPECT_LE(farApart, 4 + inked / 4000) << farApart << " of " << inked << " inked pixels";
    cairo_surface_destroy(cairoPaths);
    cairo_surface_destroy(coverage);
}

INSTANTIATE_TEST_SUITE_P(SixMinutesSixHoursAndAWholeDay, CrowdedHistoryPicture,
                         ::testing::Values(int64_t{36000}, int64_t{2160000}, int64_t{8640000}));

} // namespace
