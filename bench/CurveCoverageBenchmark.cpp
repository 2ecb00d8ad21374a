// Tracing the history displays' four curves into their coverage masks as a drag frame does, at the sizes of
// the history graph (line of width 3 over its area, and the momentary line of width 2) and of the overview
// (lines of 1.5 and 1), with 475 points from the generated programme over the part of the width that 36 k,
// 360 k, 2.16 M and 8.64 M slots cover in a 24-hour window. Each frame shifts the data by five columns' worth
// of slots back or forth, as a drag step does, so every traced column changes.

#include "bench/BenchmarkRun.h"
#include "tests/meter/display/HistoryProgramme.h"

#include "meter/display/CurveCoverage.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSizes[] = {36000, 360000, 2160000, 8640000};
constexpr int64_t kWindow = 8640000;
constexpr int32_t kPoints = 475;
constexpr IRECT kGraph{440, 85, 915, 455};
constexpr IRECT kStrip{440, 490, 915, 520};

struct Curve {
    std::vector<double> x;
    std::vector<double> y;
};

// The averages of the short-term and momentary values over each point's slots, mapped as the displays map
// them (0 at the top, -60 at the bottom), spread over the width's share that the history covers.
std::array<Curve, 2> CurvesOf(int64_t slots, int64_t shift, const IRECT& area) {
    std::array<Curve, 2> curves;
    const double right = area.R;
    const double left = right - (area.R - area.L) * static_cast<double>(slots) / kWindow;
    const int64_t perPoint = std::max<int64_t>(slots / kPoints, 1);
    for (int32_t i = 0; i < kPoints; ++i) {
        double shortTerm = 0;
        double momentary = 0;
        for (int64_t k = 0; k < perPoint; k += std::max<int64_t>(perPoint / 64, 1)) {
            const SlotValues v = ProgrammeSlot(std::max<int64_t>(i * perPoint + k + shift, 0), slots);
            shortTerm += v.shortTerm;
            momentary += v.momentary;
        }
        const double n = static_cast<double>((perPoint + std::max<int64_t>(perPoint / 64, 1) - 1) /
                                             std::max<int64_t>(perPoint / 64, 1));
        const double x = left + (right - left) * i / (kPoints - 1);
        auto y = [&](double v) { return area.B + (v / n + 60.0) / 60.0 * (area.T - area.B); };
        curves[0].x.push_back(x);
        curves[0].y.push_back(y(shortTerm));
        curves[1].x.push_back(x);
        curves[1].y.push_back(y(momentary));
    }
    return curves;
}

void TraceCurve(CurveCoverage& coverage, const IRECT& area, const CurveCoverage::Style& style,
                const Curve& curve) {
    coverage.Begin(area, style);
    for (size_t i = 0; i < curve.x.size(); ++i)
        coverage.AddPoint(curve.x[i], curve.y[i]);
    coverage.End();
}

// An 8-bit surface over an area, cleared and drawn into by cairo as the mask would be written.
class CairoMask {
public:
    explicit CairoMask(const IRECT& area)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_A8, area.R - area.L, area.B - area.T)),
          context(cairo_create(surface)) {
        cairo_translate(context, -area.L, -area.T);
    }
    ~CairoMask() {
        cairo_destroy(context);
        cairo_surface_destroy(surface);
    }
    CairoMask(const CairoMask&) = delete;
    CairoMask& operator=(const CairoMask&) = delete;

    // The area under the curve down to the base filled at the style's area opacity, then the curve stroked
    // (round joins, butt ends) at its line opacity.
    void FillAndStroke(const CurveCoverage::Style& style, const Curve& curve) {
        cairo_set_operator(context, CAIRO_OPERATOR_CLEAR);
        cairo_paint(context);
        cairo_set_operator(context, CAIRO_OPERATOR_OVER);
        auto polyline = [&] {
            cairo_new_path(context);
            for (size_t i = 0; i < curve.x.size(); ++i)
                cairo_line_to(context, curve.x[i], curve.y[i]);
        };
        if (style.areaOpacity > 0.0) {
            polyline();
            cairo_line_to(context, curve.x.back(), style.base);
            cairo_line_to(context, curve.x.front(), style.base);
            cairo_close_path(context);
            cairo_set_source_rgba(context, 0, 0, 0, style.areaOpacity);
            cairo_fill(context);
        }
        polyline();
        cairo_set_line_width(context, style.lineWidth);
        cairo_set_line_join(context, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(context, CAIRO_LINE_CAP_BUTT);
        cairo_set_source_rgba(context, 0, 0, 0, style.lineOpacity);
        cairo_stroke(context);
        cairo_surface_flush(surface);
    }

private:
    cairo_surface_t* surface;
    cairo_t* context;
};

const CurveCoverage::Style kGraphMainStyle{3.0, 1.0, 100.0 / 255.0, static_cast<double>(kGraph.B)};
const CurveCoverage::Style kGraphMomentaryStyle{2.0, 1.0, 0.0, static_cast<double>(kGraph.B)};
const CurveCoverage::Style kStripMainStyle{1.5, 1.0, 0.0, static_cast<double>(kStrip.B)};
const CurveCoverage::Style kStripMomentaryStyle{1.0, 1.0, 0.0, static_cast<double>(kStrip.B)};

// Microseconds per frame of each repetition, by measurer and history length.
std::map<std::string, std::map<int64_t, std::vector<double>>> frameTimes;

// The graph's and the strip's curves of two frames a drag step apart.
struct DragCurves {
    std::array<std::array<Curve, 2>, 2> graph;
    std::array<std::array<Curve, 2>, 2> strip;
};

DragCurves DragCurvesOf(int64_t slots) {
    const int64_t shift = 5 * std::max<int64_t>(kWindow / (kGraph.R - kGraph.L), 1);
    return {{CurvesOf(slots, 0, kGraph), CurvesOf(slots, shift, kGraph)},
            {CurvesOf(slots, 0, kStrip), CurvesOf(slots, shift, kStrip)}};
}

// Runs draw(index of the frame's curves) once per iteration and records the repetition's time per frame.
template <typename Draw> void TimeFrames(benchmark::State& state, const std::string& measurer, Draw&& draw) {
    size_t frame = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        draw(frame++ % 2);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    frameTimes[measurer][state.range(0)].push_back(1e6 * seconds / static_cast<double>(state.iterations()));
}

void DragFrame(benchmark::State& state) {
    const DragCurves curves = DragCurvesOf(state.range(0));
    CurveCoverage graphMain;
    CurveCoverage graphMomentary;
    CurveCoverage stripMain;
    CurveCoverage stripMomentary;
    TimeFrames(state, "coverage", [&](size_t k) {
        TraceCurve(graphMain, kGraph, kGraphMainStyle, curves.graph[k][0]);
        TraceCurve(graphMomentary, kGraph, kGraphMomentaryStyle, curves.graph[k][1]);
        TraceCurve(stripMain, kStrip, kStripMainStyle, curves.strip[k][0]);
        TraceCurve(stripMomentary, kStrip, kStripMomentaryStyle, curves.strip[k][1]);
    });
}

void CairoDragFrame(benchmark::State& state) {
    const DragCurves curves = DragCurvesOf(state.range(0));
    CairoMask graphMain(kGraph);
    CairoMask graphMomentary(kGraph);
    CairoMask stripMain(kStrip);
    CairoMask stripMomentary(kStrip);
    TimeFrames(state, "cairo", [&](size_t k) {
        graphMain.FillAndStroke(kGraphMainStyle, curves.graph[k][0]);
        graphMomentary.FillAndStroke(kGraphMomentaryStyle, curves.graph[k][1]);
        stripMain.FillAndStroke(kStripMainStyle, curves.strip[k][0]);
        stripMomentary.FillAndStroke(kStripMomentaryStyle, curves.strip[k][1]);
    });
}

void PrintSummary() {
    std::printf("\nmicroseconds per drag frame's four curves (median of the repetitions)\n");
    std::printf("%-9s", "measurer");
    for (const int64_t size : kSizes)
        std::printf(" %10lld", static_cast<long long>(size));
    std::printf("\n");
    for (const char* measurer : {"coverage", "cairo"}) {
        std::printf("%-9s", measurer);
        for (const int64_t size : kSizes) {
            const std::vector<double>& times = frameTimes[measurer][size];
            std::printf(" %10.1f", times.empty() ? 0.0 : Median(times));
        }
        std::printf("\n");
    }
    std::printf("%-9s", "cairo/cov");
    for (const int64_t size : kSizes) {
        const std::vector<double>& ours = frameTimes["coverage"][size];
        const std::vector<double>& theirs = frameTimes["cairo"][size];
        if (ours.empty() || theirs.empty())
            std::printf(" %10s", "-");
        else
            std::printf(" %9.1fx", Median(theirs) / Median(ours));
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    for (auto* benchmark : {benchmark::RegisterBenchmark("DragFrameTracing", DragFrame),
                            benchmark::RegisterBenchmark("CairoDragFrameFillAndStroke", CairoDragFrame)}) {
        benchmark->Unit(benchmark::kMicrosecond)->Iterations(50)->Repetitions(5)->ReportAggregatesOnly(true);
        for (const int64_t size : kSizes)
            benchmark->Arg(size);
    }
    if (!InitializeWithShuffledRepetitions({argv, argv + argc}))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
