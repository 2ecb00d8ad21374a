/*
 * Linux versions of module lookup, known folders and small system calls. A module is named by its
 * load base from dladdr. Its path comes from the loader's link map, or from /proc/self/exe for the
 * program. Folders come from environment variables, the XDG user-dirs file or fixed paths. Nothing
 * is cached: each call reads the environment and files afresh.
 */
#include "platform/System.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace platform {

ModuleHandle ModuleOf(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info))
        return nullptr;
    // The handle is the module's load base, so any two addresses in one module give the same
    // handle.
    return static_cast<ModuleHandle>(info.dli_fbase);
}

bool GetModuleFileName(ModuleHandle module, std::string& path) {
    path.clear();
    if (!module) {
        char buffer[4096];
        // readlink writes no terminating NUL. A result that fills the buffer may be cut short, so
        // it is refused.
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
            return false;
        path.assign(buffer, static_cast<size_t>(length));
        return true;
    }
    Dl_info info{};
    link_map* map = nullptr;
    // The module handle is its base address and lies inside the module, so looking it up yields
    // that module's link map.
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
    // An unset HOME gives an empty path, never a relative one.
    return home.empty() ? home : home + kPathSeparator + folder;
}

// The user's documents directory named by XDG_DOCUMENTS_DIR in the user-dirs configuration
// ($XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs): "$HOME/relative" or "/absolute", in
// double quotes. Empty when the file names none.
std::string XdgDocumentsFolder() {
    const std::string home = Environment("HOME");
    std::string config = Environment("XDG_CONFIG_HOME");
    if (config.empty()) {
        if (home.empty())
            return {};
        config = home + "/.config";
    }
    std::ifstream file(config + "/user-dirs.dirs");
    std::string line;
    std::string found;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        // Leading blanks are skipped; comments and other keys fail the prefix match.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0)
            continue;
        std::string value = line.substr(start + key.size());
        const std::size_t end = value.find_last_not_of(" \t\r");
        value = end == std::string::npos ? std::string() : value.substr(0, end + 1);
        // Values not wrapped in double quotes are ignored.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        // Only "$HOME" alone or followed by a separator counts, so "$HOMEX" does not. With
        // HOME=/home/u, "$HOME/Docs" becomes /home/u/Docs.
        const bool underHome =
            value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == kPathSeparator);
        if (underHome) {
            if (home.empty())
                continue;
            value = home + value.substr(5);
        } else if (value.empty() || value.front() != kPathSeparator) {
            continue;
        }
        // Trailing separators are trimmed, but a lone "/" stays.
        while (value.size() > 1 && value.back() == kPathSeparator)
            value.pop_back();
        found = value; // the last assignment counts, as when the shell reads the file
    }
    return found;
}

} // namespace

std::string GetKnownFolder(KnownFolder folder) {
    switch (folder) {
    case KnownFolder::Desktop:
        return UnderHome("Desktop");
    case KnownFolder::Documents: {
        const std::string xdg = XdgDocumentsFolder();
        // With no usable XDG entry, the fallback is ~/Documents.
        return xdg.empty() ? UnderHome("Documents") : xdg;
    }
    case KnownFolder::LocalAppData: {
        const std::string data = Environment("XDG_DATA_HOME");
        // XDG_DATA_HOME is used as given, without trimming.
        return data.empty() ? UnderHome(".local/share") : data;
    }
    case KnownFolder::CommonAppData:
        return "/usr/local/share";
    }
    return {};
}

bool CreateDirectory(const char* path) {
    // Parents are not created, and the process umask reduces the 0777 mode.
    return path && mkdir(path, 0777) == 0;
}

unsigned CurrentProcessId() {
    return static_cast<unsigned>(getpid());
}

} // namespace platform
