#pragma once

#include <cstdint>

// The framework's trace sink: does nothing, but every trace point still evaluates its arguments.
void TraceCall(const char* functionName, int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Current local time as "%Y%m%d %H:%M " followed by the UTC offset "+hhmm" or "-hhmm"; one static buffer
// that each call overwrites.
const char* TraceTimestamp();
