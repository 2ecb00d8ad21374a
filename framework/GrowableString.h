#pragma once

#include "framework/GrowableBuffer.h"

#include <cstdint>

// NUL-terminated 8-bit text kept in a GrowableBuffer of text granularity. Size is the length plus one once
// set, 0 before; reading an unset string gives "".
class GrowableString {
public:
    GrowableString();
    explicit GrowableString(const char* text);

    // Copies text (null counts as empty); maxLen > 0 copies at most maxLen characters.
    void Set(const char* text, int32_t maxLen = 0);
    void Append(const char* text, int32_t maxLen = 0);
    // Writes length bytes of text at position after moving the tailLength bytes there up by length.
    void InsertRaw(int32_t position, const char* text, int32_t length, int32_t tailLength);
    // printf-style formatting (independent of the process locale), cut to at most maxLen characters.
    void SetFormatted(int32_t maxLen, const char* format, ...) __attribute__((format(printf, 3, 4)));

    const char* Get() const;
    int32_t Length() const { return buffer_.Size() > 0 ? buffer_.Size() - 1 : 0; }
    int32_t Size() const { return buffer_.Size(); }
    int32_t Capacity() const { return buffer_.Capacity(); }

private:
    GrowableBuffer buffer_;
};
