/*
 * Converts the GUI scale between a double and its settings-file text: std::to_chars writes it and
 * ParseDecimal reads it back.
 */
#include "framework/graphics/GuiScaleText.h"

#include "framework/DecimalText.h"

#include <charconv>

bool FormatGuiScale(double scale, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) {
        return false;
    }
    out[0] = '\0';
    // One byte is held back for the terminating NUL that is written at result.ptr.
    const auto result = std::to_chars(out, out + capacity - 1, scale, std::chars_format::fixed, 15);
    if (result.ec != std::errc()) {
        return false;
    }
    *result.ptr = '\0';
    return true;
}

double ParseGuiScale(const char* text) {
    double value = 0.0;
    ParseDecimal(text, value);
    return value;
}
