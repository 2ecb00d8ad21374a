// The library's two entry points. Compiled into each VST2 library; the version script exports only these.
#include "framework/vst2/VstEntry.h"

#include <algorithm>
#include <mutex>

namespace {
std::recursive_mutex& CreationLock() {
    static std::recursive_mutex lock;
    return lock;
}
} // namespace

extern "C" __attribute__((visibility("default"))) vst2::AEffect*
VSTPluginMain(vst2::audioMasterCallback host) {
    if (!host)
        return nullptr;
    try {
        std::lock_guard<std::recursive_mutex> guard(CreationLock());
        IEffectVST* plugin = CreateEffectInstance(host);
        if (!plugin)
            return nullptr;
        plugin->FillEmptyPresets(plugin->PresetCount());
        vst2::AEffect* effect = plugin->Effect();
        effect->numPrograms = std::max(effect->numPrograms, 1);
        return effect;
    } catch (...) {
        return nullptr;
    }
}

// The old entry name. It takes the host callback as a full pointer, like VSTPluginMain; the assembler label
// gives the symbol its name, which C++ reserves for the program's own main.
extern "C" __attribute__((visibility("default"))) vst2::AEffect*
VstLegacyMain(vst2::audioMasterCallback host) __asm__("main");
vst2::AEffect* VstLegacyMain(vst2::audioMasterCallback host) {
    return VSTPluginMain(host);
}
