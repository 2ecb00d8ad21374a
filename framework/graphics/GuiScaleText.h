#pragma once

#include <cstddef>

// The GUI scale as it stands in the settings file: fixed-point text with fifteen decimals, written and read
// the same way whatever the process locale is.

// Writes the scale as fixed-point text with fifteen decimals and a terminating NUL into out (capacity bytes).
// Answers false, leaving out empty, when the text does not fit.
bool FormatGuiScale(double scale, char* out, std::size_t capacity);

// Reads the decimal number at the start of the text (ParseDecimal); a text that is no finite number gives 0.
double ParseGuiScale(const char* text);
