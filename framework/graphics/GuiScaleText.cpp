#include "framework/graphics/GuiScaleText.h"

#include <charconv>
#include <cstring>

bool FormatGuiScale(double scale, char* out, std::size_t capacity) {
    if (out == nullptr || capacity == 0) {
        return false;
    }
    out[0] = '\0';
    const auto result = std::to_chars(out, out + capacity - 1, scale, std::chars_format::fixed, 15);
    if (result.ec != std::errc()) {
        return false;
    }
    *result.ptr = '\0';
    return true;
}

double ParseGuiScale(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' ||
           *text == '\v') {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    if (*text == '+' || *text == '-') {
        return 0.0;
    }
    double value = 0.0;
    const auto result = std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) {
        return 0.0;
    }
    return negative ? -value : value;
}
