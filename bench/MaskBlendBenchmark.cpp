// The direct blends of a history graph's frame in the lanes of each instruction set the processor runs, side
// by side: the short-term curve's area and line split in two colours at the target level, the momentary line
// and the paused spans' overlay (ColumnBoxes), over the graph's background with its grid, for the part of
// the graph's 475 columns that 36 k, 2.16 M and 8.64 M slots cover in a 24-hour window. Also the paused
// spans' overlay alone.

#include "bench/BenchmarkRun.h"
#include "tests/meter/display/HistoryProgramme.h"

#include "meter/display/ColumnBoxes.h"
#include "meter/display/CurveCoverage.h"
#include "meter/display/MaskBlend.h"

#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Slot counts of the programme shown; at 2,160,000 the curve covers 475 × 2,160,000 / 8,640,000 =
// 118.75 of the graph's columns.
constexpr int64_t kSizes[] = {36000, 2160000, 8640000};
constexpr int64_t kWindow = 8640000;
// One traced point per graph column: 915 − 440 = 475.
constexpr int32_t kPoints = 475;
// 475 columns by 370 rows inside the 1000 × 600 target.
constexpr IRECT kGraph{440, 85, 915, 455};
constexpr int32_t kTargetWidth = 1000;
constexpr int32_t kTargetHeight = 600;
constexpr IARGB kBrickRed{255, 158, 65, 50};
constexpr IARGB kLightBlue{255, 114, 172, 204};
constexpr IARGB kMomentary{255, 210, 210, 210};

// A traced curve's mask over the graph and the boxes of its nonzero values, eight columns each, as the
// coverage keeps them.
struct BlendMask {
    // Row-major, 475 values per row, indexed from the graph's top-left corner.
    std::vector<uint8_t> values;
    // In graph-relative pixels, one box per eight-column group that has any nonzero value.
    std::vector<IRECT> boxes;
};

// Traces kPoints points of the programme's short-term or momentary level evenly from the covered
// span's left edge to the graph's right edge, then reads the coverage back into the mask and
// gathers its boxes.
BlendMask MaskOf(int64_t slots, const CurveCoverage::Style& style, bool momentary) {
    const double right = kGraph.R;
    // The covered span ends at the right edge, e.g. 915 − 475 × 0.25 = 796.25 for 2,160,000 slots.
    const double left = right - (kGraph.R - kGraph.L) * static_cast<double>(slots) / kWindow;
    // Integer step between sampled slots, e.g. 36,000 / 475 = 75; the floor of 1 holds when there
    // are fewer slots than points.
    const int64_t perPoint = std::max<int64_t>(slots / kPoints, 1);
    CurveCoverage coverage;
    coverage.Begin(kGraph, style);
    for (int32_t i = 0; i < kPoints; ++i) {
        const SlotValues v = ProgrammeSlot(i * perPoint, slots);
        const double level = momentary ? v.momentary : v.shortTerm;
        // Levels from −60 to 0 map from the bottom edge to the top, e.g. −23 gives 455 − 0.6167 ×
        // 370 ≈ 226.8.
        coverage.AddPoint(left + (right - left) * i / (kPoints - 1),
                          kGraph.B + (level + 60.0) / 60.0 * (kGraph.T - kGraph.B));
    }
    coverage.End();
    const int32_t width = kGraph.R - kGraph.L;
    const int32_t height = kGraph.B - kGraph.T;
    BlendMask mask;
    mask.values.resize(static_cast<size_t>(width * height));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            mask.values[static_cast<size_t>(y * width + x)] = coverage.At(kGraph.L + x, kGraph.T + y);
    }
    for (int32_t group = 0; group < width; group += 8) {
        // A group with no nonzero value leaves this box as set, with left above right, and the
        // check below drops it.
        IRECT box{width, height, 0, 0};
        for (int32_t x = group; x < std::min(group + 8, width); ++x) {
            for (int32_t y = 0; y < height; ++y) {
                if (mask.values[static_cast<size_t>(y * width + x)] != 0)
                    box = box.Union({x, y, x + 1, y + 1});
            }
        }
        if (box.L < box.R)
            mask.boxes.push_back(box);
    }
    return mask;
}

// The graph's background with its grid: a line every 37 rows and every 95 columns.
std::vector<uint32_t> Background() {
    // Only the graph gets grid lines: its rows 0, 37, …, 333 and columns 0, 95, …, 380, ten rows
    // and five columns.
    std::vector<uint32_t> pixels(static_cast<size_t>(kTargetWidth * kTargetHeight), 0xFF141414u);
    for (int32_t y = kGraph.T; y < kGraph.B; ++y) {
        for (int32_t x = kGraph.L; x < kGraph.R; ++x) {
            if ((y - kGraph.T) % 37 == 0 || (x - kGraph.L) % 95 == 0)
                pixels[static_cast<size_t>(y * kTargetWidth + x)] = 0xFF3C3C3Cu;
        }
    }
    return pixels;
}

struct Scene {
    // Members are initialised in declaration order, so pixels copies an already filled background;
    // the surface draws straight into pixels with a stride of 1000 × 4 bytes, so pixels must not
    // be reallocated while the surface exists.
    explicit Scene(int64_t slots)
        : main(MaskOf(slots, {3.0, 1.0, 100.0 / 255.0, static_cast<double>(kGraph.B)}, false)),
          momentary(MaskOf(slots, {2.0, 1.0, 0.0, static_cast<double>(kGraph.B)}, true)),
          background(Background()), pixels(background),
          surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                      CAIRO_FORMAT_RGB24, kTargetWidth, kTargetHeight,
                                                      kTargetWidth * 4)) {
        // Paused spans over a fifth of the covered columns.
        const double covered = (kGraph.R - kGraph.L) * static_cast<double>(slots) / kWindow;
        for (int32_t i = 0; i < 4; ++i) {
            // Four spans each 5% of the covered width, starting 20%, 40%, 60% and 80% of it from
            // the right edge; for 118.75 columns the first runs from 891.25 to 897.19.
            const double from = kGraph.R - covered * (0.2 + 0.2 * i);
            pauses.emplace_back(from, from + covered * 0.05);
        }
        // Reversed so the spans run left to right.
        std::reverse(pauses.begin(), pauses.end());
    }
    ~Scene() { cairo_surface_destroy(surface); }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The frame's blends in the lanes of `set`.
    void Frame(InstructionSet set) {
        cairo_t* context = cairo_create(surface);
        // Clipping to the graph keeps every blend inside the area that BlendFrame restores.
        cairo_rectangle(context, kGraph.L, kGraph.T, kGraph.R - kGraph.L, kGraph.B - kGraph.T);
        cairo_clip(context);
        {
            MaskBlend blend(context, set);
            const int32_t height = kGraph.B - kGraph.T;
            // The curve changes colour at the target level: with 370 rows, rows 0–147 are red,
            // rows 149–369 blue, and row 148 gets both, at 0.4 and 0.6.
            const int32_t split = height * 2 / 5;
            const MaskBlend::Mask mainMask{main.values.data(), kGraph.R - kGraph.L, kGraph.L, kGraph.T};
            blend.Blend(mainMask, main.boxes, 0, split, MaskBlend::PixelOf(kBrickRed, 1.0));
            blend.Blend(mainMask, main.boxes, split, split + 1, MaskBlend::PixelOf(kBrickRed, 0.4));
            blend.Blend(mainMask, main.boxes, split, split + 1, MaskBlend::PixelOf(kLightBlue, 0.6));
            blend.Blend(mainMask, main.boxes, split + 1, height, MaskBlend::PixelOf(kLightBlue, 1.0));
            const MaskBlend::Mask momentaryMask{momentary.values.data(), kGraph.R - kGraph.L, kGraph.L,
                                                kGraph.T};
            blend.Blend(momentaryMask, momentary.boxes, 0, height,
                        MaskBlend::PixelOf(kMomentary, 150 / 255.0));
        }
        // The overlay's colour is set on the context before its MaskBlend is made, after the first
        // blend's block has closed.
        cairo_set_source_rgba(context, 1.0, 1.0, 1.0, 20.0 / 255.0);
        {
            MaskBlend blend(context, set);
            // The boxes are rebuilt from the pauses on every frame, so this work is timed as well.
            boxes.Begin(kGraph);
            for (const auto& [left, right] : pauses)
                boxes.Add(left, right);
            boxes.Paint(context, blend);
        }
        cairo_destroy(context);
    }

    BlendMask main;
    BlendMask momentary;
    std::vector<std::pair<double, double>> pauses;
    ColumnBoxes boxes;
    std::vector<uint32_t> background;
    std::vector<uint32_t> pixels;
    cairo_surface_t* surface;
};

void BlendFrame(benchmark::State& state, InstructionSet set) {
    Scene& scene = SceneOfLength<Scene>(state.range(0));
    for (auto _ : state) {
        // Each iteration first restores the graph's rows from the background, so every frame
        // blends onto the same pixels; only those rows are copied, as Frame clips to the graph.
        for (int32_t y = kGraph.T; y < kGraph.B; ++y) {
            const auto first = static_cast<size_t>(y * kTargetWidth + kGraph.L);
            std::copy_n(scene.background.begin() + first, kGraph.R - kGraph.L, scene.pixels.begin() + first);
        }
        // The pixels changed outside cairo, which cairo must be told before drawing on them.
        cairo_surface_mark_dirty(scene.surface);
        // Wall-clock time of the frame alone, with the restoring left out.
        const auto start = std::chrono::steady_clock::now();
        scene.Frame(set);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The paused spans of the generated programme over the whole graph, as its overlay paints them: 36 spans
// two thirds of a column wide, full height.
void PausedSpans(benchmark::State& state, InstructionSet set) {
    Scene& scene = SceneOfLength<Scene>(kWindow);
    // 475 columns spread over 8,640,000 slots.
    const double perSlot = (kGraph.R - kGraph.L) / static_cast<double>(kWindow);
    for (auto _ : state) {
        cairo_t* context = cairo_create(scene.surface);
        cairo_set_source_rgba(context, 1.0, 1.0, 1.0, 20.0 / 255.0);
        {
            MaskBlend blend(context, set);
            // The timed span takes in rebuilding and painting the boxes, not making the context or
            // the blend.
            const auto start = std::chrono::steady_clock::now();
            scene.boxes.Begin(kGraph);
            // Slots 228,000 + 240,000 k below 8,640,000 give k = 0…35, 36 spans, each 12,000 slots
            // ≈ 0.66 column wide.
            for (int64_t slot = 228000; slot < kWindow; slot += 240000)
                scene.boxes.Add(kGraph.L + slot * perSlot, kGraph.L + (slot + 12000) * perSlot);
            scene.boxes.Paint(context, blend);
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        cairo_destroy(context);
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::pair<InstructionSet, const char*> sets[] = {{InstructionSet::Baseline, "baseline"},
                                                           {InstructionSet::Avx2, "avx2"},
                                                           {InstructionSet::Avx512, "avx512"}};
    for (const auto& [set, name] : sets) {
        // Instruction sets the processor cannot run get no benchmarks.
        if (!ProcessorRuns(set))
            continue;
        auto* benchmark =
            benchmark::RegisterBenchmark((std::string("BlendFrame/") + name).c_str(), BlendFrame, set);
        // Seven repetitions, of which only the aggregates are reported; each Arg adds a run for
        // one slot count.
        benchmark->UseManualTime()->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
        for (const int64_t size : kSizes)
            benchmark->Arg(size);
        benchmark::RegisterBenchmark((std::string("PausedSpans/") + name).c_str(), PausedSpans, set)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(7)
            ->ReportAggregatesOnly(true);
    }
    // Stops with status 1 before any benchmark runs when initialisation fails.
    if (!InitializeWithShuffledRepetitions({argv, argv + argc}))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
