#pragma once
// Data embedded into a module by the build (corvane_embed_resource in CMake), found by type and id.

#include "platform/Types.h"

#include <cstddef>
#include <cstdint>

namespace platform {

struct ResourceData {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
};

// Types are names ("PNG") or decimal numbers ("256"). False when the module holds no such resource.
bool FindResource(ModuleHandle module, const char* type, int id, ResourceData& out);

// Called by the generated sources when the module loads; the bytes stay owned by the module.
void RegisterResource(ModuleHandle module, const char* type, int id, const uint8_t* bytes, size_t size);
void UnregisterResource(ModuleHandle module, const char* type, int id);

} // namespace platform
