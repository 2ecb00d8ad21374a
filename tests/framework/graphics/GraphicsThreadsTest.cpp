/*
 * Runs an audio thread that feeds three controls while the test's loop plays the editor thread,
 * drawing whatever area is dirty until the audio thread ends. One control is fed through the
 * parameter path, one by SetValue and SetDirty, and one is hidden and shown every 64 blocks. Each
 * FedControl counts any value outside [0, 1] that it draws. After the join, a full redraw must
 * show the last value fed.
 */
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
        // The check is written negated so that a NaN, for which both comparisons fail, also counts
        // as bad.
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
    std::thread audio([&] {
        for (int32_t block = 1; block <= kBlocks; ++block) {
            // Block 19999 gives 999 / 1000 = 0.999, which is the value checked at the end.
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
    while (!done.load()) {
        IRECT area;
        if (editor.FindDirtyArea(area)) {
            editor.Draw(&area);
        }
        ++ticks;
        log.clear();
    }
    audio.join();

    // The loop may stop before it draws the last block's values, so every control is marked dirty
    // for one more draw.
    editor.MarkAllControlsDirty();
    IRECT area;
    ASSERT_TRUE(editor.FindDirtyArea(area));
    editor.Draw(&area);
    const double last = (kBlocks % 1000) / 1000.0;
    EXPECT_EQ(bound->lastDrawn, last);
    EXPECT_EQ(display->lastDrawn, last);
    EXPECT_EQ(bound->badValues + display->badValues + panel->badValues, 0);
    EXPECT_GT(ticks, 0);
}

} // namespace
