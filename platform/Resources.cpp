/*
 * Keeps a process-wide map from module, type name and id to resource bytes. Generated sources fill
 * it on module load and empty it on unload, and FindResource copies out the pointer and size. One
 * mutex guards every call, so they may come from any thread.
 */
#include "platform/Resources.h"

#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace platform {

namespace {

using Key = std::tuple<ModuleHandle, std::string, int>;

struct Registry {
    std::mutex mutex;
    // Only pointers and sizes are stored; the bytes are not copied.
    std::map<Key, ResourceData> entries;
};

Registry& TheRegistry() {
    // A function-local static is built on its first call, so registering from other static
    // initialisers works whatever their order.
    static Registry registry;
    return registry;
}

} // namespace

bool FindResource(ModuleHandle module, const char* type, int id, ResourceData& out) {
    if (!type)
        return false;
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // The type is matched as an exact, case-sensitive string.
    const auto found = registry.entries.find(Key{module, type, id});
    if (found == registry.entries.end())
        return false;
    out = found->second;
    return true;
}

void RegisterResource(ModuleHandle module, const char* type, int id, const uint8_t* bytes, size_t size) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Registering an existing key replaces its earlier bytes.
    registry.entries[Key{module, type, id}] = ResourceData{bytes, size};
}

void UnregisterResource(ModuleHandle module, const char* type, int id) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.entries.erase(Key{module, type, id});
}

} // namespace platform
