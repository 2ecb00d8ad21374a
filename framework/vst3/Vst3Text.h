#pragma once
// Text conversions between the framework's 8-bit text and the host's 16-bit fields.

#include "platform/vst3/Vst3Types.h"

#include <cstddef>
#include <cstdint>

namespace vst3text {

// Widens each 8-bit character into dest (capacity characters); the text is cut to fit and always ends in NUL.
inline void Widen(vst3::char16* dest, size_t capacity, const char* text) {
    if (!dest || capacity == 0)
        return;
    size_t i = 0;
    for (; text && text[i] != '\0' && i + 1 < capacity; ++i)
        dest[i] = static_cast<vst3::char16>(static_cast<unsigned char>(text[i]));
    dest[i] = 0;
}

// Keeps the low byte of each 16-bit character (at most capacity - 1 of them) and ends with NUL.
inline void Narrow(char* dest, size_t capacity, const vst3::char16* text) {
    if (!dest || capacity == 0)
        return;
    size_t i = 0;
    for (; text && text[i] != 0 && i + 1 < capacity; ++i)
        dest[i] = static_cast<char>(text[i] & 0xFF);
    dest[i] = '\0';
}

// Copies 8-bit text into a fixed field, cut to fit and NUL-terminated.
inline void CopyField(char* dest, size_t capacity, const char* text) {
    if (!dest || capacity == 0)
        return;
    size_t i = 0;
    for (; text && text[i] != '\0' && i + 1 < capacity; ++i)
        dest[i] = text[i];
    dest[i] = '\0';
}

} // namespace vst3text
