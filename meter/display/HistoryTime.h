#pragma once

#include "framework/GrowableString.h"

#include <cstdint>

class IEffectBase;

// The history displays' time axis: how many 10 ms slots a "Window Size" shows, and the texts of times.

// Slots shown for a "Window Size" (truncated): 5 s at 0, then 10 s to 24 h; 0 outside 0 … 44.
int64_t VisibleSpanForWindowSize(int32_t windowSize);
// The slots shown for the plug-in's current "Window Size": at least 1, so that a value outside the table
// divides by nothing.
int64_t VisibleSpanOf(const IEffectBase* plug);

// Signed seconds as "59s", "1m 30s", "1m", "1h 1m", "1h" (a minus in front when negative).
void FormatElapsedTime(int64_t seconds, GrowableString& text);

// Signed seconds as a clock time "01:02:03", "-00:00:05"; hours are not wrapped at 24.
void FormatClockTime(int64_t seconds, GrowableString& text);
