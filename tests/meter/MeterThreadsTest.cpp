// The audio thread measures and applies parameter changes (standards, relative scale, the settings panel)
// while the editor thread draws the whole editor and relays it out.
#include "MeterFixture.h"

#include "framework/graphics/IGraphics.h"
#include "meter/display/MeterParameters.h"
#include "platform/Headless.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

TEST(MeterThreads, ReactionsOnTheAudioThreadWhileTheEditorDrawsAndRelaysOut) {
    platform::headless::Install();
    TemporaryHome home;
    auto meter = std::make_unique<Corvane_Loudness_Meter>();
    meter->Prepare(48000, 2, 256);
    meter->transport.playing = true;
    std::atomic<bool> stop{false};
    std::atomic<int32_t> blocks{0};

    std::thread audio([&] {
        std::vector<std::vector<double>> in(2, std::vector<double>(256));
        std::vector<std::vector<double>> out(2, std::vector<double>(256));
        for (int32_t block = 0; !stop.load() || block < 50; ++block) {
            for (int32_t f = 0; f < 256; ++f)
                in[0][f] = in[1][f] = 0.3 * std::sin(0.13 * (block * 256 + f));
            // Changes that arrive with the block, applied on the audio thread as the VST3 binding does.
            const std::pair<int32_t, double> changes[] = {{kParamLoudnessStandard, block % 7},
                                                          {kParamRelativeScale, (block / 3) % 2},
                                                          {kParamSettings, (block / 5) % 2}};
            const auto& [index, value] = changes[block % 3];
            {
                RecursiveLockGuard guard(meter->PluginLock());
                meter->ParameterAt(index)->Set(value);
                meter->OnParameterChanged(index);
            }
            meter->Process(in, out, 256);
            blocks.fetch_add(1);
        }
    });

    IGraphics* editor = meter->Editor();
    int32_t captions = 0;
    for (int32_t frame = 0; frame < 40; ++frame) {
        const bool large = frame % 2 == 1;
        editor->Resize(large ? 1200 : 935, large ? 700 : 575);
        meter->OnGUIResizeLayout(0, large ? 1200 : 935, large ? 700 : 575);
        IRECT all{0, 0, editor->Width(), editor->Height()};
        editor->Draw(&all);
        const char* caption = meter->UnitCaption();
        captions += std::strlen(caption) == 2 || std::strlen(caption) == 4;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(captions, 40);
    EXPECT_GE(blocks.load(), 50);
}

} // namespace
