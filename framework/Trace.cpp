/*
 * Supplies the do-nothing trace sink and a local timestamp whose UTC offset comes from comparing
 * the local and UTC clock fields of one instant.
 */
#include "framework/Trace.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

void TraceCall(const char*, int32_t, const char*, ...) {}

const char* TraceTimestamp() {
    static char text[64];
    const time_t now = std::time(nullptr);
    tm local{};
    tm utc{};
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);

    // Local minus UTC minutes past midnight: local 01:30 against UTC 23:00 the day before gives 90
    // - 1380 = -1290, and the day difference of 1 adds 1440, giving +0230.
    int offset = (local.tm_hour * 60 + local.tm_min) - (utc.tm_hour * 60 + utc.tm_min);
    const int dayDifference = local.tm_yday - utc.tm_yday;
    // A difference beyond ±1 is a year boundary, e.g. local day 0 against UTC day 364 means local
    // is a day ahead.
    if (dayDifference == 1 || dayDifference < -1)
        offset += 1440;
    else if (dayDifference == -1 || dayDifference > 1)
        offset -= 1440;

    const size_t length = std::strftime(text, sizeof text, "%Y%m%d %H:%M ", &local);
    const int magnitude = std::abs(offset);
    std::snprintf(text + length, sizeof text - length, "%c%02d%02d", offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text;
}
