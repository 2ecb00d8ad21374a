// Frames of the history graph, its time labels and its overview at Window Size 44 (a 24-hour window) on
// histories of 36 k, 360 k, 2.16 M and 8.64 M slots (6 minutes to 24 hours), side by side with the literal
// resampling that the frame would do without the reduction (the peer: ResampleArray over plain vectors of
// the same history, the graph's visible span and the overview's whole history), and that resampling alone
// through the reduction ("reduced", in a live frame with the update of the rewritten column). Three frames:
// - live: the newest column's slots arrive (rewritten at the history's end, so its length stays put), the
//   graph recomputes its curves, and graph, labels and overview are drawn;
// - hover: the mouse moves over the graph, which alone is drawn;
// - drag: a horizontal drag step on the graph, then graph, labels and overview are drawn.
// In a 24-hour window the shorter histories cover only part of the graph (36 k slots two of its 475 columns),
// so their frames also draw less. Our frames of 36 k slots at Window Size 9 (a 6-minute window, which they
// fill as 8.64 M slots fill the 24-hour one) compare the two lengths at the same drawn width.
// Also the audio thread's per-sample UpdateHistory of graph and overview.

#include "bench/BenchmarkRun.h"
#include "tests/framework/graphics/EditorTestDoubles.h"
#include "tests/meter/display/HistoryProgramme.h"

#include "meter/display/CairoSurfaceHolder.h"
#include "meter/display/HistoryReduction.h"
#include "meter/display/LoggerDisplay.h"
#include "meter/display/LoggerDisplayControl.h"
#include "meter/display/LoggerText.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/ResampleArray.h"
#include "meter/engine/TransportTracker.h"
#include "platform/EmbeddedFontFile.h"
#include "platform/Resources.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t kSizes[] = {36000, 360000, 2160000, 8640000};
constexpr int32_t kDayWindow = 44;      // 24 hours, 8.64 M slots
constexpr int32_t kSixMinuteWindow = 9; // 6 minutes, 36 k slots
constexpr IRECT kGraph{440, 85, 915, 455};
constexpr IRECT kLabels{440, 465, 915, 480};
constexpr IRECT kStrip{440, 490, 915, 520};
constexpr IARGB kBrickRed{255, 158, 65, 50};
constexpr IARGB kLightBlue{255, 114, 172, 204};
constexpr IARGB kLightGrey{255, 210, 210, 210};
constexpr IARGB kRed{255, 255, 0, 0};
constexpr IARGB kWhite{255, 255, 255, 255};
constexpr IARGB kBlack{255, 0, 0, 0};
const char kFontModule = 0;

std::vector<uint8_t>& FontBytes() {
    static std::vector<uint8_t> bytes = [] {
        std::ifstream file("/usr/share/fonts/truetype/lato/Lato-Regular.ttf", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// The editor with the three history displays over a history of the given length, live, in Elapsed mode.
struct Scene {
    explicit Scene(int64_t slots, int32_t windowSize = kDayWindow) {
        DefineMeterParameters(plug);
        plug.ParameterAt(kParamWindowSize)->Set(windowSize);
        plug.ParameterAt(kParamTrackingLogger)->Set(0);
        editor = new RecordingGraphics(&plug, &log);
        plug.AttachEditor(editor);
        holder.AttachBackground(editor, &holder, IARGB{255, 20, 20, 20});
        const auto module = reinterpret_cast<platform::ModuleHandle>(&kFontModule);
        platform::RegisterResource(module, platform::kEmbeddedFontType, platform::kEmbeddedFontId,
                                   FontBytes().data(), FontBytes().size());
        holder.module = module;
        holder.LoadFont();
        editor->CreateBackBuffer();
        holder.CreateSurface(editor);
        graph = new LoggerDisplay(&tracker, &plug, &holder, kGraph, kBrickRed, kLightBlue, kLightGrey, kRed,
                                  kWhite, kBlack, &unitIsLK, &targetLevel);
        editor->AttachControl(graph);
        labels = new LoggerText(graph, &tracker, &plug, &holder, kLabels, kWhite, 5);
        editor->AttachControl(labels);
        overview = new LoggerDisplayControl(graph, &tracker, &plug, &holder, kStrip, kBrickRed, kLightGrey,
                                            kLightGrey, kRed, kWhite, kBlack);
        editor->AttachControl(overview);
        graph->sampleRate = 48000;
        overview->sampleRate = 48000;
        labels->sampleRate = 48000.0;

        FillProgramme(history, slots);
        const SlotHistory::View view = history.Read();
        auto copy = [&](auto column, auto& out) {
            out.resize(static_cast<size_t>(slots));
            column.Copy(0, slots, out.data());
        };
        copy(view.ShortTerm(), shortTerm);
        copy(view.Momentary(), momentary);
        copy(view.TruePeak(), truePeak);
        copy(view.PauseFlags(), pauseFlags);
        Feed();
        DrawAll(); // reads the span; builds the reduction once
        Feed();
        DrawAll();
    }

    void Feed() {
        graph->UpdateHistory(0, &history);
        overview->UpdateHistory(0, &history);
    }
    void DrawAll() {
        IRECT all{0, 0, editor->Width(), editor->Height()};
        editor->Draw(&all);
    }
    void DrawGraph() {
        IRECT area = kGraph;
        editor->Draw(&area);
    }
    // The newest column's slots arrive: the last ones are written again.
    void NewColumn() {
        const int64_t size = history.Size();
        const int64_t column = std::max<int64_t>(graph->visibleSpan.load() / (kGraph.R - kGraph.L), 1);
        ++round;
        for (int64_t i = std::max<int64_t>(size - column, 0); i < size; ++i) {
            SlotValues values = ProgrammeSlot(i + round, size);
            history.Write(i, values);
        }
        Feed();
        graph->recomputeCurves = true;
        graph->SetDirty(false);
        overview->SetDirty(false);
        labels->SetDirty(false);
    }

    // The peer: the literal resampling of the graph's visible span and, unless only the graph is drawn, of
    // the overview's whole history.
    void LiteralResampling(bool withOverview) {
        const auto points = kGraph.R - kGraph.L;
        const auto start = static_cast<size_t>(graph->viewStart);
        const auto count = static_cast<int32_t>(graph->viewCount);
        ResampleArray(&shortTerm[start], curve.data(), count, points, InterpolationKind::Linear,
                      ResampleMode::Average);
        ResampleArray(&momentary[start], curve.data(), count, points, InterpolationKind::Linear,
                      ResampleMode::Average);
        ResampleArray(&truePeak[start], curve.data(), count, points, InterpolationKind::DropSample,
                      ResampleMode::Maximum);
        ResampleArrayMax(&pauseFlags[start], flags.data(), count, points);
        if (!withOverview)
            return;
        const auto all = static_cast<int32_t>(shortTerm.size());
        ResampleArray(shortTerm.data(), curve.data(), all, points, InterpolationKind::DropSample,
                      ResampleMode::Average);
        ResampleArray(momentary.data(), curve.data(), all, points, InterpolationKind::DropSample,
                      ResampleMode::Average);
        ResampleArray(truePeak.data(), curve.data(), all, points, InterpolationKind::DropSample,
                      ResampleMode::Maximum);
        ResampleArrayMax(pauseFlags.data(), flags.data(), all, points);
        benchmark::DoNotOptimize(curve.data());
        benchmark::DoNotOptimize(flags.data());
    }

    // The same resampling through the graph's reduction: all five curves of the graph's visible span and,
    // unless only the graph is drawn, of the whole history.
    void ReducedResampling(bool withOverview) {
        const auto points = kGraph.R - kGraph.L;
        HistoryReduction& reduction = graph->drawing.reduction;
        const HistoryReduction::Changes changes = reduction.TakeChanges(history);
        const SlotHistory::View view = history.Read();
        reduction.Update(view, changes);
        const HistoryReduction::Curves curves{curve.data(), curve.data(), curve.data(), flags.data(),
                                              flags.data()};
        reduction.Resample(view, graph->viewStart, graph->viewCount, points, curves);
        if (withOverview)
            reduction.Resample(view, 0, view.Size(), points, curves);
        benchmark::DoNotOptimize(curve.data());
        benchmark::DoNotOptimize(flags.data());
    }

    EventLog log;
    RecordingPlug plug{ApiKind::Vst3, kMeterParameterCount};
    RecordingGraphics* editor = nullptr;
    CairoSurfaceHolder holder{&plug};
    TransportTracker tracker{&plug};
    SlotHistory history;
    std::atomic<bool> unitIsLK{false};
    std::atomic<int32_t> targetLevel{-23};
    LoggerDisplay* graph = nullptr;
    LoggerText* labels = nullptr;
    LoggerDisplayControl* overview = nullptr;
    int64_t round = 0;
    int32_t dragDirection = 5;
    std::vector<float> shortTerm;
    std::vector<float> momentary;
    std::vector<float> truePeak;
    std::vector<int32_t> pauseFlags;
    std::vector<float> curve = std::vector<float>(kGraph.R - kGraph.L);
    std::vector<int32_t> flags = std::vector<int32_t>(kGraph.R - kGraph.L);
};

// The same editor in a 6-minute window.
struct SixMinuteScene : Scene {
    explicit SixMinuteScene(int64_t slots) : Scene(slots, kSixMinuteWindow) {}
};

// Milliseconds per frame of every repetition, by frame kind, measurer and history length.
std::map<std::string, std::map<std::string, std::map<int64_t, std::vector<double>>>> frameTimes;

enum class Frame { Live, Hover, Drag };
const char* NameOf(Frame frame) {
    return frame == Frame::Live ? "live" : frame == Frame::Hover ? "hover" : "drag";
}

void Prepare(Scene& scene, Frame frame) {
    IMouseState mouse{};
    mouse.L = true;
    switch (frame) {
    case Frame::Live:
        scene.NewColumn();
        break;
    case Frame::Hover:
        scene.graph->OnMouseOver(600 + static_cast<int32_t>(scene.round++ % 200), 200, &mouse);
        break;
    case Frame::Drag:
        scene.graph->OnMouseDown(700, 200, &mouse);
        scene.dragDirection = -scene.dragDirection;
        scene.graph->OnMouseDrag(700 + scene.dragDirection, 200, scene.dragDirection, 0, &mouse);
        scene.graph->OnMouseUp(700 + scene.dragDirection, 200, &mouse);
        scene.overview->SetDirty(false);
        scene.labels->SetDirty(false);
        break;
    }
}

template <typename SceneType> void Ours(benchmark::State& state, Frame frame, const char* measurer) {
    Scene& scene = SceneOfLength<SceneType>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        Prepare(scene, frame);
        const auto start = Clock::now();
        if (frame == Frame::Hover)
            scene.DrawGraph();
        else
            scene.DrawAll();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    frameTimes[NameOf(frame)][measurer][state.range(0)].push_back(1e3 * total / state.iterations());
}

// The resampling alone: literal (the peer) or through the reduction. In a live frame the newest column's
// slots are rewritten first, so that the reduction's time includes bringing their blocks up to date.
void Resampling(benchmark::State& state, Frame frame, bool literal) {
    Scene& scene = SceneOfLength<Scene>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        if (frame == Frame::Live)
            scene.NewColumn();
        const auto start = Clock::now();
        if (literal)
            scene.LiteralResampling(frame != Frame::Hover);
        else
            scene.ReducedResampling(frame != Frame::Hover);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    frameTimes[NameOf(frame)][literal ? "literal" : "reduced"][state.range(0)].push_back(1e3 * total /
                                                                                         state.iterations());
}

// The audio thread's per-sample feeding of graph and overview.
void UpdatePerSample(benchmark::State& state) {
    Scene& scene = SceneOfLength<Scene>(kSizes[0]);
    int64_t position = 0;
    for (auto _ : state) {
        scene.graph->UpdateHistory(position, &scene.history);
        scene.overview->UpdateHistory(position, &scene.history);
        ++position;
    }
}

constexpr const char* kSixMinuteMeasurer = "ours-6min";

void PrintSummary() {
    std::printf("\nmilliseconds per frame at Window Size 44 (median of the repetitions)\n");
    std::printf("%-6s %-8s", "frame", "measurer");
    for (const int64_t size : kSizes)
        std::printf(" %10lld", static_cast<long long>(size));
    std::printf("  %s\n", "8.64M/36k");
    for (const auto& [frame, measurers] : frameTimes) {
        for (const auto& [measurer, sizes] : measurers) {
            if (measurer == kSixMinuteMeasurer)
                continue;
            std::printf("%-6s %-8s", frame.c_str(), measurer.c_str());
            for (const int64_t size : kSizes) {
                const auto found = sizes.find(size);
                std::printf(" %10.3f", found == sizes.end() ? 0.0 : Median(found->second));
            }
            const auto first = sizes.find(kSizes[0]);
            const auto last = sizes.find(kSizes[3]);
            if (first != sizes.end() && last != sizes.end())
                std::printf("  %8.2fx", Median(last->second) / Median(first->second));
            std::printf("\n");
        }
    }

    std::printf(
        "\nat the same drawn width: 36 k slots at Window Size 9 against 8.64 M at 44 (ours, medians)\n");
    std::printf("%-6s %10s %10s  %s\n", "frame", "36k@9", "8.64M@44", "8.64M/36k");
    for (const auto& [frame, measurers] : frameTimes) {
        const auto sixMinutes = measurers.find(kSixMinuteMeasurer);
        const auto ours = measurers.find("ours");
        if (sixMinutes == measurers.end() || ours == measurers.end())
            continue;
        const auto first = sixMinutes->second.find(kSizes[0]);
        const auto last = ours->second.find(kSizes[3]);
        if (first == sixMinutes->second.end() || last == ours->second.end())
            continue;
        const double shorter = Median(first->second);
        const double longer = Median(last->second);
        std::printf("%-6s %10.3f %10.3f  %8.2fx\n", frame.c_str(), shorter, longer, longer / shorter);
    }
}

benchmark::internal::Benchmark* Timed(benchmark::internal::Benchmark* benchmark) {
    return benchmark->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5);
}

void Configure(benchmark::internal::Benchmark* benchmark) {
    Timed(benchmark);
    for (const int64_t size : kSizes)
        benchmark->Arg(size);
}

} // namespace

int main(int argc, char** argv) {
    for (const Frame frame : {Frame::Live, Frame::Hover, Frame::Drag}) {
        const std::string name = NameOf(frame);
        Configure(benchmark::RegisterBenchmark(("Ours/" + name).c_str(), Ours<Scene>, frame, "ours"));
        Timed(benchmark::RegisterBenchmark(("Ours6min/" + name).c_str(), Ours<SixMinuteScene>, frame,
                                           kSixMinuteMeasurer))
            ->Arg(kSizes[0]);
        Configure(benchmark::RegisterBenchmark(("Literal/" + name).c_str(), Resampling, frame, true));
        Configure(benchmark::RegisterBenchmark(("Reduced/" + name).c_str(), Resampling, frame, false));
    }
    benchmark::RegisterBenchmark("UpdateHistoryPerSample", UpdatePerSample)->Unit(benchmark::kNanosecond);
    if (!InitializeWithShuffledRepetitions({argv, argv + argc}))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
