#pragma once

#include <cstdlib>
#include <filesystem>
#include <locale.h>
#include <string>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// A locale that a host may set, such as "de_DE" (decimal comma) or "tr_TR" (dotless i in letter case);
// built with localedef into a temporary folder when the system has none. Null when neither works.
// Each locale is loaded once and kept for the process's lifetime.
inline locale_t LoadTestLocale(const std::string& name) {
    const std::string full = name + ".UTF-8";
    locale_t found = newlocale(LC_ALL_MASK, full.c_str(), static_cast<locale_t>(nullptr));
    if (found)
        return found;
    const std::string folder = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                               "/corvane-locale-" + name + "-" + std::to_string(getpid());
    const std::string command = "mkdir -p '" + folder + "' && localedef -i " + name + " -f UTF-8 '" + folder +
                                "/" + full + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        return static_cast<locale_t>(nullptr);
    setenv("LOCPATH", folder.c_str(), 1);
#if defined(__SANITIZE_ADDRESS__)
    // The C library keeps the locale (and its search path) for the process's lifetime.
    __lsan_disable();
#endif
    found = newlocale(LC_ALL_MASK, full.c_str(), static_cast<locale_t>(nullptr));
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    unsetenv("LOCPATH");
    // The loaded locale stays mapped; the files are no longer needed.
    std::filesystem::remove_all(folder);
    return found;
}

// Puts a locale on this thread for the scope.
class TestLocaleScope {
public:
    explicit TestLocaleScope(locale_t locale) : previous_(locale ? uselocale(locale) : locale_t{}) {}
    ~TestLocaleScope() {
        if (previous_)
            uselocale(previous_);
    }
    TestLocaleScope(const TestLocaleScope&) = delete;
    TestLocaleScope& operator=(const TestLocaleScope&) = delete;
    bool Active() const { return previous_ != locale_t{}; }

private:
    locale_t previous_;
};

// A locale whose decimal separator is a comma.
class CommaLocaleScope : public TestLocaleScope {
public:
    CommaLocaleScope() : TestLocaleScope(Locale()) {}

private:
    static locale_t Locale() {
        static const locale_t locale = LoadTestLocale("de_DE");
        return locale;
    }
};

// The Turkish locale, whose letter case maps "I" to a dotless "ı" rather than "i".
class TurkishLocaleScope : public TestLocaleScope {
public:
    TurkishLocaleScope() : TestLocaleScope(Locale()) {}

private:
    static locale_t Locale() {
        static const locale_t locale = LoadTestLocale("tr_TR");
        return locale;
    }
};
