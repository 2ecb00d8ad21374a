// The module's exports: ModuleEntry and ModuleExit (Linux's counterparts of InitDll and ExitDll) and
// GetPluginFactory. Everything else in the module is hidden by its version script.

#include "framework/vst3/PluginFactory.h"
#include "platform/System.h"

namespace {
// Keeps the module handle for the framework (the plug-in gives it to its editor window).
bool InitDll() {
    KeepEffectModuleHandle(platform::ModuleOf(reinterpret_cast<const void*>(&InitDll)));
    return true;
}

bool ExitDll() {
    return true;
}
} // namespace

extern "C" {

__attribute__((visibility("default"))) bool ModuleEntry(void*) {
    return InitDll();
}

__attribute__((visibility("default"))) bool ModuleExit() {
    return ExitDll();
}

__attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory() {
    return PluginFactory::Get();
}
}
