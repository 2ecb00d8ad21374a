#include "platform/System.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

ModuleHandle ModuleOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info))
        return nullptr;
    return static_cast<ModuleHandle>(info.dli_fbase);
}

bool GetModuleFileName(ModuleHandle module, std::string& path) {
    path.clear();
    if (!module) {
        char buffer[4096];
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
            return false;
        path.assign(buffer, static_cast<size_t>(length));
        return true;
    }
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(module, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map)
        return false;
    // The program itself has no name of its own in the loader's list.
    if (!map->l_name || !*map->l_name)
        return GetModuleFileName(nullptr, path);
    path = map->l_name;
    return true;
}

namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string UnderHome(const char* folder) {
    const std::string home = Environment("HOME");
    return home.empty() ? home : home + kPathSeparator + folder;
}

} // namespace

std::string GetKnownFolder(KnownFolder folder) {
    switch (folder) {
    case KnownFolder::Desktop:
        return UnderHome("Desktop");
    case KnownFolder::Documents:
        return UnderHome("Documents");
    case KnownFolder::LocalAppData: {
        const std::string data = Environment("XDG_DATA_HOME");
        return data.empty() ? UnderHome(".local/share") : data;
    }
    case KnownFolder::CommonAppData:
        return "/usr/local/share";
    }
    return {};
}

bool CreateDirectory(const char* path) {
    return path && mkdir(path, 0777) == 0;
}

unsigned CurrentProcessId() {
    return static_cast<unsigned>(getpid());
}

} // namespace platform
