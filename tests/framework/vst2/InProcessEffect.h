#pragma once
// A plug-in of the VST2 binding in the test's own process, driven through its effect record as a host drives
// it.

#include "framework/vst2/IEffectVST.h"

// A host that answers every call with 0.
inline vst2::VstIntPtr SilentHost(vst2::AEffect*, vst2::VstInt32, vst2::VstInt32, vst2::VstIntPtr, void*,
                                  float) {
    return 0;
}

// Names the plug-in's never stored presets as VSTPluginMain does, opens it (effOpen) and returns a function
// that calls its dispatcher with (opcode, index, value, ptr).
inline auto OpenInProcess(IEffectVST* plugin) {
    plugin->FillEmptyPresets(plugin->PresetCount());
    vst2::AEffect* effect = plugin->Effect();
    const auto dispatch = [effect](vst2::VstInt32 opcode, vst2::VstInt32 index, vst2::VstIntPtr value,
                                   void* ptr) {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    };
    dispatch(vst2::effOpen, 0, 0, nullptr);
    return dispatch;
}
