// Tracing the history displays' four curves into their coverage masks as a drag frame does, at the sizes of
// the history graph (line of width 3 over its area, and the momentary line of width 2) and of the overview
// (lines of 1.5 and 1), with 475 points from the generated programme over the part of the width that 36 k,
// 360 k, 2.16 M and 8.64 M slots cover in a 24-hour window. Each frame shifts the data by five columns' worth
// of slots back or forth, as a drag step does, so every traced column changes.

#include "bench/BenchmarkRun.h"
#include "tests/meter/display/HistoryProgramme.h"

#include "meter/display/CurveCoverage.h"

#include <benchmark/benchmark.h>

#include <array>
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

void DragFrame(benchmark::State& state) {
    const int64_t slots = state.range(0);
    const int64_t shift = 5 * std::max<int64_t>(kWindow / (kGraph.R - kGraph.L), 1);
    const std::array<std::array<Curve, 2>, 2> graph{CurvesOf(slots, 0, kGraph), CurvesOf(slots, shift, kGraph)};
    const std::array<std::array<Curve, 2>, 2> strip{CurvesOf(slots, 0, kStrip), CurvesOf(slots, shift, kStrip)};
    CurveCoverage graphMain;
    CurveCoverage graphMomentary;
    CurveCoverage stripMain;
    CurveCoverage stripMomentary;
    size_t frame = 0;
    for (auto _ : state) {
        const size_t k = frame++ % 2;
        TraceCurve(graphMain, kGraph, {3.0, 1.0, 100.0 / 255.0, static_cast<double>(kGraph.B)}, graph[k][0]);
        TraceCurve(graphMomentary, kGraph, {2.0, 1.0, 0.0, static_cast<double>(kGraph.B)}, graph[k][1]);
        TraceCurve(stripMain, kStrip, {1.5, 1.0, 0.0, static_cast<double>(kStrip.B)}, strip[k][0]);
        TraceCurve(stripMomentary, kStrip, {1.0, 1.0, 0.0, static_cast<double>(kStrip.B)}, strip[k][1]);
        benchmark::ClobberMemory();
    }
}

} // namespace

int main(int argc, char** argv) {
    auto* benchmark = benchmark::RegisterBenchmark("DragFrameTracing", DragFrame);
    benchmark->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
    for (const int64_t size : kSizes)
        benchmark->Arg(size);
    if (!InitializeWithShuffledRepetitions({argv, argv + argc}))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
