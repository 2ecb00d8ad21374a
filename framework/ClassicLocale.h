#pragma once

#include <clocale>
#include <locale.h>

// Makes printf/scanf-family calls on this thread use the "C" locale for the guard's scope, so numbers are
// written and read with a decimal point whatever locale the host set.
class ClassicLocaleScope {
public:
    ClassicLocaleScope();
    ~ClassicLocaleScope();
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    locale_t previous_;
};
