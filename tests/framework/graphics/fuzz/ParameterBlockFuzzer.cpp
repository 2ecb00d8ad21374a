// Loads any bytes as a plug-in's parameter block (the parameters, then the resizing layer's three values),
// then checks that every value stayed within its range and that saving and loading again is stable.

#include "framework/StateChunk.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "tests/framework/graphics/EditorTestDoubles.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

struct PlugWithResize : RecordingPlug {
    PlugWithResize() : RecordingPlug(ApiKind::Vst3, 4) {}
    using IEffectBase::SetGUIResize;
};

struct ResizablePlug {
    ResizablePlug() {
        plug.ParameterAt(0)->DefineBool("Switch", true);
        plug.ParameterAt(1)->DefineInt("Count", -23, -70, 30);
        plug.ParameterAt(2)->DefineEnum("Choice", 1, 5);
        plug.ParameterAt(3)->DefineDouble("Level", 0.5, -1.0, 1.0, 0.01);
        editor = new RecordingGraphics(&plug, &log);
        resize = new IEffectGUIResize(&plug, editor);
        plug.SetGUIResize(resize);
        plug.AttachEditor(editor); // the editor now owns the resizing layer
    }

    EventLog log;
    PlugWithResize plug;
    RecordingGraphics* editor;
    IEffectGUIResize* resize;
};

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    ResizablePlug target;
    StateChunk chunk;
    chunk.PutBytes(data, static_cast<int32_t>(size));
    target.plug.LoadState(&chunk, 0);
    for (int32_t i = 0; i < target.plug.ParameterCount(); ++i) {
        const IParameter* parameter = target.plug.ParameterAt(i);
        Check(std::isfinite(parameter->Value()));
        Check(parameter->Value() >= parameter->Minimum() && parameter->Value() <= parameter->Maximum());
    }

    StateChunk saved;
    Check(target.plug.SaveState(&saved));
    ResizablePlug copy;
    Check(copy.plug.LoadState(&saved, 0) == saved.Size());
    StateChunk again;
    Check(copy.plug.SaveState(&again));
    Check(again.Size() == saved.Size() && std::memcmp(again.Data(), saved.Data(), saved.Size()) == 0);
    return 0;
}
