/*
 * Parses with std::from_chars, which ignores the locale, after whitespace and any sign have been
 * skipped by hand.
 */
#include "framework/DecimalText.h"

#include <charconv>
#include <cmath>
#include <cstring>

bool ParseDecimal(const char* text, double& value) {
    if (!text)
        return false;
    // This skips spaces and the characters from tab through carriage return.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-')
        ++text;
    // from_chars takes a minus sign itself; a second sign is no number.
    if (*text == '+' || *text == '-')
        return false;
    double parsed = 0.0;
    const auto result = std::from_chars(text, text + std::strlen(text), parsed, std::chars_format::general);
    if (result.ec != std::errc() || !std::isfinite(parsed))
        return false;
    // The sign was consumed above, so it is applied here; "-0" gives -0.0.
    value = negative ? -parsed : parsed;
    return true;
}
