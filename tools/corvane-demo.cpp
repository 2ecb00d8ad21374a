// Demonstrates the meter plug-in without a host: its identity and channel configurations, a bit-identical
// pass-through, the measurement of a generated programme with its readings, a saved and restored state, and
// pictures of the whole editor at two sizes with the settings panel closed and open.
//
//   corvane-demo [PICTURE_FOLDER]     (default: the current folder)

#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "meter/Corvane_Loudness_Meter.h"
#include "meter/display/MeterParameters.h"
#include "meter/display/TextReadout.h"
#include "platform/Headless.h"
#include "platform/Raster.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Drives one meter instance as a host would, with no display, and checks it: it prints identity,
// channel configurations and counts, feeds a synthetic programme through it while comparing every
// output block with its input, prints the readings, round-trips the saved state through a fresh
// instance and renders four editor pictures. Each check is folded into `ok`, so the exit status is
// 1 when any pass-through, state comparison or picture fails. kRate and kBlock are the rate and
// block size used by every Prepare and Play call.
constexpr double kRate = 48000;
constexpr int32_t kBlock = 512;

// Prints the code's four bytes as characters, most significant first, then the whole value in hex.
void PrintCode(const char* label, int32_t code) {
    std::printf("%s: %c%c%c%c (0x%08X)\n", label, (code >> 24) & 0xFF, (code >> 16) & 0xFF,
                (code >> 8) & 0xFF, code & 0xFF, static_cast<unsigned>(code));
}

// Level (dBFS) of the generated programme at time t: a quiet opening, a loud passage, a pause and a close.
double ProgrammeLevel(double t) {
    // The passage is chosen by t in seconds. From 62 to 67 s the level is -200 dBFS, which Play
    // turns into an amplitude of 1e-10. For example, at t = 10 the level is -22 + 3·sin(9) ≈ -20.8
    // dBFS, about 0.092 in amplitude.
    if (t < 30)
        return -22 + 3 * std::sin(t * 0.9);
    if (t < 50)
        return -30 + 2 * std::sin(t * 1.7);
    if (t < 62)
        return -15 + 2 * std::sin(t * 2.3);
    if (t < 67)
        return -200;
    return -24 + 4 * std::sin(t * 0.6);
}

// Plays `seconds` of the programme, from frame `start`, in host blocks; answers whether every output block
// equalled its input block bit for bit.
bool Play(Corvane_Loudness_Meter& meter, int32_t channels, int64_t start, double seconds) {
    std::vector<std::vector<double>> in(static_cast<size_t>(channels), std::vector<double>(kBlock));
    std::vector<std::vector<double>> out(static_cast<size_t>(channels), std::vector<double>(kBlock));
    bool identical = true;
    const auto total = static_cast<int64_t>(seconds * kRate);
    // Frames are generated in whole blocks, so the played length rounds up. For 2 s, 96000 frames
    // make 187.5 blocks, so 188 blocks (96256 frames) are played.
    for (int64_t done = 0; done < total; done += kBlock) {
        for (int32_t f = 0; f < kBlock; ++f) {
            // Time counts from `start`, so one call can continue the programme where an earlier
            // call stopped.
            const double t = static_cast<double>(start + done + f) / kRate;
            const double level = std::pow(10.0, ProgrammeLevel(t) / 20.0);
            // The three partials add up to at most 1.0 (0.6 + 0.3 + 0.1), so a sample never
            // exceeds `level`. Odd channels get 0.8 of it.
            const double tone = 0.6 * std::sin(2 * std::numbers::pi * 220 * t) +
                                0.3 * std::sin(2 * std::numbers::pi * 1000 * t) +
                                0.1 * std::sin(2 * std::numbers::pi * 3500 * t);
            for (int32_t c = 0; c < channels; ++c)
                in[static_cast<size_t>(c)][static_cast<size_t>(f)] = level * tone * (c % 2 == 0 ? 1.0 : 0.8);
        }
        meter.Process(in, out, kBlock);
        // The comparison is bytewise, so any difference in representation counts, not only a
        // different value.
        for (int32_t c = 0; c < channels; ++c)
            identical =
                identical && std::memcmp(in[static_cast<size_t>(c)].data(),
                                         out[static_cast<size_t>(c)].data(), kBlock * sizeof(double)) == 0;
    }
    return identical;
}

// Sizes the editor as a drag of its handle would, draws all of it and writes the back buffer as a PNG.
bool WritePicture(Corvane_Loudness_Meter& meter, int32_t width, int32_t height, const std::string& path) {
    // The size is set through the resize object, as a handle drag would do it. The size printed
    // below is read back from the editor afterwards, not taken from the request.
    IEffectGUIResize* resize = meter.GUIResize();
    resize->SetBaseWidthWithinLimits(width);
    resize->SetBaseHeightWithinLimits(height);
    resize->ApplyNewSize();
    IGraphics* editor = meter.Editor();
    IRECT all{0, 0, editor->Width(), editor->Height()};
    editor->Draw(&all);
    Raster_SysBitmap* buffer = editor->GetBackBuffer();
    if (!buffer || !buffer->GetPixels())
        return false;
    // Cairo borrows the back buffer's pixels without copying. RGB24 uses 32 bits per pixel, so the
    // stride in bytes is the row span times 4. The surface must be destroyed before the buffer is
    // redrawn or freed.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(buffer->GetPixels()), CAIRO_FORMAT_RGB24, buffer->GetWidth(),
        buffer->GetHeight(), buffer->GetRowSpan() * 4);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    std::printf("  %s (%dx%d): %s\n", path.c_str(), editor->Width(), editor->Height(),
                written ? "written" : "FAILED");
    return written;
}

void PrintReading(const char* name, double value, const char* unit) {
    // A value at or below -100 counts as no reading and is printed as a dash.
    if (value <= -100)
        std::printf("  %-16s -\n", name);
    else
        std::printf("  %-16s %.1f %s\n", name, value, unit);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : ".";
    platform::headless::Install();
    bool ok = true;

    Corvane_Loudness_Meter meter;
    std::printf("effect: %s by %s\n", meter.EffectName(), meter.MakerName());
    PrintCode("unique code", meter.UniqueCode());
    PrintCode("maker code", meter.MakerCode());
    // The version prints as the bits above 16, then the next two bytes; 0x20105 would read 2.1.5.
    std::printf("version: 0x%X (%d.%d.%d)\n", static_cast<unsigned>(meter.Version()), meter.Version() >> 16,
                (meter.Version() >> 8) & 0xFF, meter.Version() & 0xFF);
    std::printf("I/O configurations:");
    for (int32_t i = 0; i < meter.LegalIOCount(); ++i)
        std::printf(" %d-%d", meter.LegalIOAt(i)->inputs, meter.LegalIOAt(i)->outputs);
    std::printf("\nparameters: %d, editor controls: %d\n", meter.ParameterCount(),
                meter.Editor()->GetNControls());

    // Six channels in "5.1 ITU", then the programme in stereo.
    {
        // This is a separate instance in its own scope, destroyed at the end of the block. The
        // six-channel run therefore never touches `meter`.
        Corvane_Loudness_Meter surround;
        surround.ParameterAt(kParamChannelConfiguration)->Set(3);
        surround.Prepare(kRate, 6, kBlock);
        surround.transport.playing = true;
        const bool identical = Play(surround, 6, 0, 2.0);
        std::printf("pass-through of 6 channels x 2 s in 5.1 ITU: %s\n",
                    identical ? "bit-identical" : "DIFFERENT");
        ok = ok && identical;
    }
    meter.Prepare(kRate, 2, kBlock);
    meter.transport.playing = true;
    // 90 s covers all five passages of ProgrammeLevel, including the silent gap from 62 to 67 s,
    // as 8438 blocks of 512 frames.
    const bool identical = Play(meter, 2, 0, 90.0);
    ok = ok && identical;
    std::printf("programme: 90 s of stereo at 48 kHz in blocks of %d, EBU R128 (%s pass-through)\n", kBlock,
                identical ? "bit-identical" : "DIFFERENT");
    const LoudnessAnalyzer& a = meter.analyzer;
    PrintReading("Integrated", a.integratedLoudness, meter.UnitCaption());
    PrintReading("Loudness Range", a.loudnessRange, "LU");
    PrintReading("Short Term", a.shortTermLoudness, meter.UnitCaption());
    PrintReading("Momentary Max", meter.momentaryMaxReadout->ReadoutValue(), meter.UnitCaption());
    PrintReading("Short Term Max", meter.shortTermMaxReadout->ReadoutValue(), meter.UnitCaption());
    PrintReading("True Peak Max", meter.truePeakMaxReadout->ReadoutValue(), "dBTP");
    std::printf("  history: %lld slots of 10 ms\n", static_cast<long long>(a.histories.Size()));

    // The state makes a round trip: save, load into a fresh instance, save again. The check needs
    // equal sizes, equal bytes, and LoadState's returned position to reach the end of the chunk.
    StateChunk state;
    const bool saved = meter.SaveState(&state);
    Corvane_Loudness_Meter reopened;
    const int32_t end = reopened.LoadState(&state, 0);
    StateChunk again;
    const bool resaved = reopened.SaveState(&again);
    const bool same = saved && resaved && again.Size() == state.Size() &&
                      std::memcmp(again.Data(), state.Data(), static_cast<size_t>(state.Size())) == 0;
    std::printf("state: %d bytes saved, loaded into a new instance up to byte %d, saved again %s\n",
                state.Size(), end, same ? "identical" : "DIFFERENT");
    ok = ok && same && end == state.Size();

    std::printf("pictures:\n");
    // Two sizes, the second exactly twice the first, each drawn with the settings panel closed and
    // open. That gives four PNGs, such as meter-935x575-settings.png.
    for (const auto& [width, height] : {std::pair{935, 575}, std::pair{1870, 1150}}) {
        for (bool panel : {false, true}) {
            meter.ParameterAt(kParamSettings)->Set(panel);
            // The new value is announced explicitly after Set, before the picture is drawn.
            meter.OnParameterChanged(kParamSettings);
            const std::string path = folder + "/meter-" + std::to_string(width) + "x" +
                                     std::to_string(height) + (panel ? "-settings" : "") + ".png";
            // WritePicture comes before `&& ok`, so one failed picture does not keep the later
            // ones from being written.
            ok = WritePicture(meter, width, height, path) && ok;
        }
    }
    return ok ? 0 : 1;
}
