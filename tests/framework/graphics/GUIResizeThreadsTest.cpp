// Code of the resizing layer and the font cache that more than one thread reaches.
#include "framework/graphics/FontCache.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/ITextStyle.h"
#include "platform/Raster.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// The audio thread makes 2000 reactions, and its last one (i = 1999, odd) shows control 2. The
// main thread keeps laying out and looking for dirty areas at the same time, so both threads reach
// the hidden state together.
TEST(GUIResizeThreads, ParameterReactionsHideControlsWhileTheEditorRelaysOut) {
    TemporaryHome home;
    ResizableEditor e({{10, 20, 110, 70}, {100, 0, 300, 50}}, ResizableEditor::MeterLimits);
    std::atomic<bool> done{false};
    // The audio thread's parameter reaction shows and hides a control under the plug-in lock.
    std::thread audio([&] {
        for (int i = 0; i < 2000; ++i) {
            RecursiveLockGuard guard(e.plug->PluginLock());
            if (i % 2 == 0) {
                e.resize->HideControl(2);
            } else {
                e.resize->ShowControl(2);
            }
        }
        done = true;
    });
    int passes = 0;
    // Runs at least ten passes even if the audio thread finishes first, and keeps going until it
    // has finished.
    while (!done || passes < 10) {
        e.resize->ApplyViewModeLayout();
        IRECT area;
        e.editor->FindDirtyArea(area);
        ++passes;
    }
    audio.join();
    // One more layout after the join, so the final state reflects the last reaction.
    e.resize->ApplyViewModeLayout();
    EXPECT_FALSE(e.Control(2)->IsHidden()); // the last reaction showed it
}

TEST(GUIResizeThreads, ParameterReactionsFindTheirControlsWhileTheHandleIsDragged) {
    TemporaryHome home;
    ResizableEditor e({{10, 20, 110, 70}, {100, 0, 300, 50}}, ResizableEditor::MeterLimits);
    IControl* first = e.Control(1);
    std::atomic<bool> dragging{true};
    std::atomic<bool> wrongControl{false};
    // The audio thread's parameter reactions look controls up by index for as long as the user drags.
    std::thread audio([&] {
        // The loop only stops when i is even, so the last iteration to run (odd i) showed control
        // 1 again, unless no iteration ran at all.
        for (int i = 0; dragging || i % 2 == 1; ++i) {
            RecursiveLockGuard guard(e.plug->PluginLock());
            // Sticky: once any lookup returns another pointer, the flag stays true.
            wrongControl = wrongControl || e.Control(1) != first;
            if (i % 2 == 0) {
                e.resize->HideControl(1);
            } else {
                e.resize->ShowControl(1);
            }
        }
    });
    // Twenty drags with widths 1000 to 1019.
    for (int drag = 0; drag < 20; ++drag) {
        e.Drag(1000 + drag, 700);
    }
    dragging = false;
    audio.join();
    EXPECT_FALSE(wrongControl);
    // No other control was hidden in its place.
    for (int32_t i = 0; i < e.Count(); ++i) {
        // Only indices 3 and 4 may be flagged hidden; control 1, which the audio thread toggled,
        // must end up shown.
        EXPECT_EQ(e.resize->Layout(0).hidden[static_cast<std::size_t>(i)].Get(), i == 3 || i == 4 ? 1 : 0)
            << i;
    }
}

// Four threads each ask for 40 sizes (300 to 339) of one face at once. Afterwards every size must
// be found in the cache and every request must have returned a font.
TEST(GUIResizeThreads, EditorsOfSeveralThreadsShareTheFontCache) {
    constexpr int kThreads = 4;
    constexpr int kSizes = 40;
    // Each thread writes only its own row, so filling the table needs no lock.
    std::vector<std::vector<Raster_CachedFont*>> fonts(kThreads, std::vector<Raster_CachedFont*>(kSizes));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &fonts] {
            for (int i = 0; i < kSizes; ++i) {
                ITextStyle style;
                std::snprintf(style.face, sizeof style.face, "%s", "Verdana");
                style.size = 300 + i;
                fonts[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)] = GetFontForStyle(&style);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < kSizes; ++i) {
        ITextStyle style;
        std::snprintf(style.face, sizeof style.face, "%s", "Verdana");
        style.size = 300 + i;
        Raster_CachedFont* cached = FindCachedFont(&style);
        ASSERT_NE(cached, nullptr) << i;
        for (int t = 0; t < kThreads; ++t) {
            EXPECT_NE(fonts[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)], nullptr);
        }
    }
    // Releases the process-wide cache, so nothing this test cached is left behind.
    ReleaseFontCache();
}

} // namespace
