#pragma once

#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// A locale whose decimal separator is a comma, as a host may set; built with localedef into a temporary
// folder when the system has none. Null when neither works.
inline locale_t CommaLocale() {
    static locale_t locale = [] {
        locale_t found = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        if (found)
            return found;
        const std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                   "/corvane-locale-" + std::to_string(getpid());
        const std::string command = "mkdir -p '" + folder + "' && localedef -i de_DE -f UTF-8 '" + folder +
                                    "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return static_cast<locale_t>(nullptr);
        setenv("LOCPATH", folder.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
        // The C library keeps the locale (and its search path) for the process's lifetime.
        __lsan_disable();
#endif
        found = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
        unsetenv("LOCPATH");
        // The loaded locale stays mapped; the files are no longer needed.
        std::filesystem::remove_all(folder);
        return found;
    }();
    return locale;
}

// Puts the comma locale on this thread for the scope.
class CommaLocaleScope {
public:
    CommaLocaleScope()
        : previous_(CommaLocale() ? uselocale(CommaLocale()) : static_cast<locale_t>(nullptr)) {}
    ~CommaLocaleScope() {
        if (previous_)
            uselocale(previous_);
    }
    bool Active() const { return previous_ != static_cast<locale_t>(nullptr); }

private:
    locale_t previous_;
};
