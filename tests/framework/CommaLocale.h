#pragma once

#include <cstdlib>
#include <locale.h>
#include <string>
#include <unistd.h>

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
        found = newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
        unsetenv("LOCPATH");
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
