/*
 * Turns a "Window Size" index into the number of slots the history displays show, and writes
 * signed second counts as elapsed or clock text. VisibleSpanOf reads the index from the plug-in's
 * parameter and never returns less than 1.
 */
#include "meter/display/HistoryTime.h"

#include "meter/display/MeterParameters.h"

#include <algorithm>
#include <cinttypes>

namespace {

constexpr int32_t kLongestText = 20;

} // namespace

// Each band grows linearly. For example, w = 5 gives 6000 × 2 = 12000, w = 13 gives 30000 × 2 =
// 60000, and w = 44 gives 720000 × 12 = 8640000. Any index outside 0 to 44 gives 0.
int64_t VisibleSpanForWindowSize(int32_t w) {
    if (w == 0)
        return 500;
    if (w >= 1 && w <= 3)
        return 1000 * static_cast<int64_t>(w);
    if (w >= 4 && w <= 12)
        return 6000 * static_cast<int64_t>(w - 3);
    if (w >= 13 && w <= 22)
        return 30000 * static_cast<int64_t>(w - 11);
    if (w >= 23 && w <= 41)
        return 360000 * static_cast<int64_t>(w - 22);
    if (w >= 42 && w <= 44)
        return 720000 * static_cast<int64_t>(w - 32);
    return 0;
}

int64_t VisibleSpanOf(const IEffectBase* plug) {
    return std::max<int64_t>(
        VisibleSpanForWindowSize(static_cast<int32_t>(MeterParameterValue(plug, kParamWindowSize))), 1);
}

// The magnitude m picks the form and gives the remainders, so they are never negative. The sign
// rides only on the leading quotient, which truncates toward zero: -90 gives "-1m 30s", and -3660
// gives "-1h 1m".
void FormatElapsedTime(int64_t s, GrowableString& text) {
    const int64_t m = s < 0 ? -s : s;
    if (m < 60) {
        text.SetFormatted(kLongestText, "%" PRId64 "s", s);
    } else if (m < 3600) {
        if (m % 60 == 0)
            text.SetFormatted(kLongestText, "%" PRId64 "m", s / 60);
        else
            text.SetFormatted(kLongestText, "%" PRId64 "m %" PRId64 "s", s / 60, m % 60);
    } else if (m % 3600 == 0) {
        text.SetFormatted(kLongestText, "%" PRId64 "h", s / 3600);
    } else {
        text.SetFormatted(kLongestText, "%" PRId64 "h %" PRId64 "m", s / 3600, (m % 3600) / 60);
    }
}

// -5 gives m = 5 and "-00:00:05". 90061 gives "25:01:01", because the hours are not reduced.
void FormatClockTime(int64_t s, GrowableString& text) {
    const int64_t m = s < 0 ? -s : s;
    text.SetFormatted(kLongestText, "%s%02" PRId64 ":%02" PRId64 ":%02" PRId64, s < 0 ? "-" : "", m / 3600,
                      (m % 3600) / 60, m % 60);
}
