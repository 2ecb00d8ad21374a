// Hands any bytes to the stand-in plug-in as a program chunk or a bank chunk (first byte: bit 0 set for a
// bank), checks that the end a bank's reader finds for a state is where loading that state ends (or that both
// refuse it), then saves both kinds, checks that a saved chunk loads again to the same bytes, processes a
// block and, when bit 1 of the first byte is set, opens the editor and lets it draw. (Every editor opening
// keeps a little window memory in the platform layer, which slows the fuzzer's leak checks; hence only on
// request.)

#include "framework/vst2/ChunkHeader.h"
#include "framework/vst2/VstEntry.h"
#include "framework/graphics/IGraphics.h"
#include "platform/Headless.h"
#include "platform/Window.h"
#include "tests/framework/vst2/StandInEffect.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

vst2::VstIntPtr SilentHost(vst2::AEffect*, vst2::VstInt32, vst2::VstInt32, vst2::VstIntPtr, void*, float) {
    return 0;
}

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

vst2::VstIntPtr Dispatch(vst2::AEffect* effect, vst2::VstInt32 opcode, vst2::VstInt32 index = 0,
                         vst2::VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) {
    return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

std::vector<uint8_t> Chunk(vst2::AEffect* effect, int32_t index) {
    void* data = nullptr;
    const vst2::VstIntPtr size = Dispatch(effect, vst2::effGetChunk, index, 0, &data);
    Check(size > 0 && data != nullptr);
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 16)
        return 0;
    static const bool installed = (platform::headless::Install(), true);
    (void)installed;
    const int32_t index = (data[0] & 1) ? 0 : 1;
    std::vector<uint8_t> bytes(data + 1, data + size);

    vst2::AEffect* effect = CreateEffectInstance(SilentHost)->Effect();
    Dispatch(effect, vst2::effOpen);
    Dispatch(effect, vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    Dispatch(effect, vst2::effSetBlockSize, 0, 64);
    const vst2::VstIntPtr loaded =
        Dispatch(effect, vst2::effSetChunk, index, static_cast<vst2::VstIntPtr>(bytes.size()), bytes.data());
    Check(loaded == 0 || loaded == 1);

    // The bytes after the header (or all of them) as one state, in a fresh instance.
    StateChunk state;
    state.PutBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t start = 0;
    ReadChunkHeader(&state, &start);
    IEffectVST* checker = CreateEffectInstance(SilentHost);
    const int32_t end = checker->StateEnd(&state, start);
    Check(checker->LoadState(&state, start) == end);
    Dispatch(checker->Effect(), vst2::effClose);

    const std::vector<uint8_t> program = Chunk(effect, 1);
    const std::vector<uint8_t> bank = Chunk(effect, 0);
    vst2::AEffect* copy = CreateEffectInstance(SilentHost)->Effect();
    std::vector<uint8_t> programCopy = program;
    Check(Dispatch(copy, vst2::effSetChunk, 1, static_cast<vst2::VstIntPtr>(programCopy.size()),
                   programCopy.data()) == 1);
    Check(Chunk(copy, 1) == program);
    Dispatch(copy, vst2::effClose);

    std::vector<float> in(96, 0.5f), out(96);
    std::vector<float*> ins(6, in.data()), outs(6, out.data());
    effect->processReplacing(effect, ins.data(), outs.data(), 96);
    Check(std::memcmp(in.data(), out.data(), in.size() * sizeof(float)) == 0);

    if (data[0] & 2) {
        static const bool registered = platform::RegisterWindowClass(
            {"FuzzHost", 0, platform::DefaultWindowProcedure, nullptr, platform::CursorShape::Arrow});
        (void)registered;
        platform::WindowHandle parent = platform::CreateChildWindow("FuzzHost", "host", platform::StyleVisible, 0,
                                                                    0, 320, 200, nullptr, nullptr, nullptr);
        IGraphics* editor = IEffectVST::FromEffect(effect)->Editor();
        Check(parent && editor->OpenWindow(parent));
        platform::headless::AdvanceClock(20);
        editor->CloseWindow();
        platform::DestroyWindow(parent);
    }
    Dispatch(effect, vst2::effClose);
    return 0;
}
