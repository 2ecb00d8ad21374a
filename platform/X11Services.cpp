// Shell and network services of the X11 backend: addresses opened with xdg-open, its children reaped, and
// whether a network interface is up.

#include "platform/X11Backend.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace platform::x11 {

bool X11Backend::IsNetworkConnected() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return true;
    bool connected = false;
    for (const ifaddrs* entry = list; entry && !connected; entry = entry->ifa_next)
        connected = entry->ifa_addr && (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING) &&
                    !(entry->ifa_flags & IFF_LOOPBACK);
    freeifaddrs(list);
    return connected;
}

int X11Backend::ShellOpen(const std::string&, const std::string& address) {
    // The address goes to xdg-open as one argument: no shell ever reads it.
    std::string program = "xdg-open";
    std::string argument = address;
    char* arguments[] = {program.data(), argument.data(), nullptr};
    // The browser it starts may outlive the host: it gets none of the host's open files (sockets and ports
    // included) and no signals blocked by the host's GUI thread.
    posix_spawn_file_actions_t files;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addclosefrom_np(&files, 3);
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, "xdg-open", &files, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0)
        return 2; // file not found
    children.push_back(child);
    return 42;
}

void X11Backend::ReapChildren(bool wait) {
    std::erase_if(children, [&](pid_t child) { return waitpid(child, nullptr, wait ? 0 : WNOHANG) != 0; });
}

} // namespace platform::x11
