#include "EditorTestDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// A control drawn on the editor thread while the audio thread feeds it.
class FedControl : public IControl {
public:
    FedControl(const IRECT& rect, int32_t paramIdx) : IControl(nullptr, rect, paramIdx, IBlend{}) {}

    bool Draw(IGraphics*) override {
        const double value = GetValue();
        if (!(value >= 0.0 && value <= 1.0)) {
            ++badValues;
        }
        lastDrawn = value;
        ++draws;
        return true;
    }

    int32_t badValues = 0;
    int32_t draws = 0;
    double lastDrawn = -1.0;
};

TEST(GraphicsThreadsTest, AudioThreadFeedsControlsWhileTheEditorDraws) {
    RecordingPlug plug;
    EventLog log;
    RecordingGraphics editor(&plug, &log);
    auto* bound = new FedControl({0, 0, 10, 10}, 0);     // fed through the plug-in's parameter path
    auto* display = new FedControl({20, 0, 30, 10}, -1); // a read-out the audio thread writes directly
    auto* panel = new FedControl({40, 0, 50, 10}, -1);   // shown and hidden by parameter reactions
    editor.AttachControl(bound);
    editor.AttachControl(display);
    editor.AttachControl(panel);

    constexpr int32_t kBlocks = 19999;
    std::atomic<bool> done{false};
    std::atomic<bool> editorRunning{false};
    std::thread audio([&] {
        while (!editorRunning.load()) {
            std::this_thread::yield();
        }
        for (int32_t block = 1; block <= kBlocks; ++block) {
            const double value = (block % 1000) / 1000.0;
            editor.SetControlsFromPlug(0, value, true);
            display->SetValue(value);
            display->SetDirty(false);
            if (block % 64 == 0) {
                panel->Hide(block % 128 == 0);
            }
        }
        done.store(true);
    });

    int32_t ticks = 0;
    editorRunning.store(true);
    do {
        IRECT area;
        if (editor.FindDirtyArea(area)) {
            editor.Draw(&area);
        }
        ++ticks;
        log.clear();
    } while (!done.load());
    audio.join();

    // The last value from the plug-in is drawn without any further mark.
    const double last = (kBlocks % 1000) / 1000.0;
    for (int32_t tick = 0; tick < 3; ++tick) {
        IRECT area;
        if (editor.FindDirtyArea(area)) {
            editor.Draw(&area);
        }
    }
    EXPECT_EQ(bound->lastDrawn, last);

    editor.MarkAllControlsDirty();
    IRECT area;
    ASSERT_TRUE(editor.FindDirtyArea(area));
    editor.Draw(&area);
    EXPECT_EQ(bound->lastDrawn, last);
    EXPECT_EQ(display->lastDrawn, last);
    EXPECT_EQ(bound->badValues + display->badValues + panel->badValues, 0);
    EXPECT_GT(ticks, 0);
}

// A value pushed by the audio thread while the editor cleans the control after a pass must still be drawn:
// whatever the interleaving, the control is dirty afterwards.
TEST(GraphicsThreadsTest, ValueFromPlugRacingWithSetCleanIsNeverLost) {
    FedControl control({0, 0, 10, 10}, 0);
    control.TakeValueFromPlug(0.5); // the first value only sets the default

    constexpr int32_t kRounds = 20000;
    std::atomic<int32_t> go{0};
    std::atomic<int32_t> finished{0};
    std::thread audio([&] {
        for (int32_t round = 1; round <= kRounds; ++round) {
            while (go.load(std::memory_order_acquire) != round) {
            }
            control.TakeValueFromPlug(round % 2 ? 0.25 : 0.75);
            finished.store(round, std::memory_order_release);
        }
    });

    int32_t lost = 0;
    for (int32_t round = 1; round <= kRounds; ++round) {
        control.SetClean();
        control.SetClean();
        go.store(round, std::memory_order_release);
        control.SetClean(); // the pass that drew the old value ends
        while (finished.load(std::memory_order_acquire) != round) {
        }
        if (!control.IsDirty()) {
            ++lost;
        }
    }
    audio.join();
    EXPECT_EQ(lost, 0);
}

} // namespace
