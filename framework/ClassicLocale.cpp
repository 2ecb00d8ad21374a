/*
 * Switches the calling thread to a "C" locale that is created once per process, and gives back the
 * thread's previous locale on destruction.
 */
#include "framework/ClassicLocale.h"

namespace {
locale_t ClassicLocale() {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}
} // namespace

ClassicLocaleScope::ClassicLocaleScope() : previous_(uselocale(ClassicLocale())) {}

ClassicLocaleScope::~ClassicLocaleScope() {
    uselocale(previous_);
}
