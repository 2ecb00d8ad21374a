/*
 * Keeps a NUL-terminated string in a byte GrowableBuffer that each edit sizes to the text's length
 * plus the terminator. Set and Append measure their input and hand it to InsertRaw, which writes
 * the text at a position, moves a tail of the old text after it and cuts off what lies beyond.
 * SetFormatted prints under the "C" locale into maxLen + 1 bytes, then trims the size to the
 * printed text. Get answers a static empty string while the buffer is empty.
 */
#include "framework/GrowableString.h"

#include "framework/ClassicLocale.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {
const char kEmptyText[] = "";

int32_t MeasureText(const char* text, int32_t maxLen) {
    if (!text)
        return 0;
    if (maxLen > 0)
        return static_cast<int32_t>(strnlen(text, static_cast<size_t>(maxLen)));
    const size_t length = std::strlen(text);
    // A length that leaves no room for the terminator answers -1, which InsertRaw rejects, leaving
    // the string unchanged.
    return length > INT32_MAX - 1 ? -1 : static_cast<int32_t>(length);
}
} // namespace

GrowableString::GrowableString() : buffer_(GrowableBuffer::kTextGranularity) {}

GrowableString::GrowableString(const char* text) : GrowableString() {
    Set(text);
}

const char* GrowableString::Get() const {
    return buffer_.Size() > 0 ? static_cast<const char*>(buffer_.Data()) : kEmptyText;
}

void GrowableString::Set(const char* text, int32_t maxLen) {
    const int32_t length = MeasureText(text, maxLen);
    InsertRaw(0, text, length, 0);
}

void GrowableString::Append(const char* text, int32_t maxLen) {
    InsertRaw(Length(), text, MeasureText(text, maxLen), 0);
}

void GrowableString::InsertRaw(int32_t position, const char* text, int32_t length, int32_t tailLength) {
    // Empty text at position 0 with no tail makes the string "" in a one-byte buffer.
    if (length == 0 && position == 0 && tailLength == 0) {
        buffer_.Resize(1, false);
        if (buffer_.Size() == 1)
            static_cast<char*>(buffer_.Data())[0] = '\0';
        return;
    }
    // The moved tail must be text of this string.
    if (length <= 0 || position < 0 || tailLength < 0 || !text ||
        int64_t{position} + tailLength > int64_t{Length()})
        return;
    const int64_t needed64 = int64_t{position} + length + tailLength + 1;
    if (needed64 > INT32_MAX)
        return;
    const int32_t needed = static_cast<int32_t>(needed64);
    const int32_t oldSize = buffer_.Size();

    if (oldSize < needed) {
        const char* oldBlock = static_cast<const char*>(buffer_.Data());
        // When text points into this string's own block, the resize may move that block, so the
        // offset is kept and rebased afterwards.
        const bool textInside = oldBlock && text >= oldBlock && text < oldBlock + oldSize;
        const ptrdiff_t textOffset = textInside ? text - oldBlock : 0;
        buffer_.Resize(needed, false);
        if (buffer_.Size() < needed)
            return;
        if (textInside)
            text = static_cast<const char*>(buffer_.Data()) + textOffset;
    }
    char* data = static_cast<char*>(buffer_.Data());
    // The tail is moved before the new text is copied, so the copy cannot overwrite it.
    std::memmove(data + position + length, data + position, static_cast<size_t>(tailLength));
    std::memmove(data + position, text, static_cast<size_t>(length));
    // Appending "cd" to "ab" gives position 2, length 2, tail 0 and needed 5, so data[4] ends the
    // text.
    data[needed - 1] = '\0';
    if (needed < oldSize)
        buffer_.Resize(needed, false);
}

void GrowableString::SetFormatted(int32_t maxLen, const char* format, ...) {
    // Rejecting INT32_MAX keeps maxLen + 1 from overflowing.
    if (maxLen < 0 || maxLen == INT32_MAX || !format)
        return;
    buffer_.Resize(maxLen + 1, false);
    if (buffer_.Size() != maxLen + 1)
        return;
    char* data = static_cast<char*>(buffer_.Data());
    va_list args;
    va_start(args, format);
    int written;
    {
        ClassicLocaleScope classic;
        written = std::vsnprintf(data, static_cast<size_t>(maxLen) + 1, format, args);
    }
    va_end(args);
    int32_t length;
    // vsnprintf reports the untruncated length or a negative error, so in these cases the length
    // is taken from the bytes actually in the buffer.
    if (written < 0 || written >= maxLen) {
        data[maxLen] = '\0';
        length = static_cast<int32_t>(std::strlen(data));
    } else {
        length = written;
    }
    // Sizing to length + 1 keeps exactly the text and its terminator.
    buffer_.Resize(length + 1, false);
}
