// The clipboard of the X11 backend: the CLIPBOARD selection's text, asked for as UTF-8 and read as UTF-16.

#include "platform/X11Backend.h"

#include <chrono>
#include <cstdlib>

namespace platform::x11 {

namespace {

// UTF-8 as UTF-16; a malformed sequence becomes U+FFFD.
std::u16string Utf16FromUtf8(const unsigned char* bytes, size_t size) {
    // Decodes lead by lead. Output is appended as UTF-16 units, so text never holds a lone
    // surrogate from valid input.
    std::u16string text;
    for (size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        // The lead's high bits give the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4. A stray continuation or a byte from F8 up gives 0.
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 0;
        char32_t code = length == 1   ? lead
                        : length == 2 ? lead & 0x1F
                        : length == 3 ? lead & 0x0F
                                      : lead & 0x07;
        // A sequence cut off by the end of the buffer is invalid.
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            valid = (bytes[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        // Overlong forms are rejected by the smallest value each length may encode. For example,
        // C0 80 decodes to 0, which is below 0x80, so it becomes U+FFFD.
        constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // An error emits one U+FFFD and skips only the lead byte, so the bytes after it are read
        // again as leads. For example, E2 82 at the end gives two replacements.
        if (!valid || code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            text += u'\uFFFD';
            ++i;
            continue;
        }
        // Code points above the BMP become a surrogate pair. For example, U+1F600 less 0x10000 is
        // 0xF600, which gives 0xD83D then 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (code >> 10));
            text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            text += static_cast<char16_t>(code);
        }
        i += length;
    }
    return text;
}

} // namespace

bool X11Backend::ClipboardText(std::u16string& text) {
    constexpr int kWaitMs = 300;
    constexpr uint32_t kMaxWords = 1 << 18; // 1 MB of text
    // Prefers the session the pointer is in, then the first session.
    Session* session = pointerSession ? pointerSession : sessions.empty() ? nullptr : sessions.front().get();
    // A window of ours is needed to receive the selection, so a session without windows cannot
    // read the clipboard.
    if (!session || !session->Alive() || session->windows.empty() || !session->atoms.clipboard)
        return false;
    xcb_connection_t* connection = session->connection;
    // The clipboard's owner writes the text into a property of one of our windows and tells us.
    const xcb_window_t requestor = session->windows.begin()->second;
    // Asks the owner to convert CLIPBOARD to UTF8_STRING into our property on requestor.
    xcb_convert_selection(connection, requestor, session->atoms.clipboard, session->atoms.utf8,
                          session->atoms.clipboardProperty, XCB_CURRENT_TIME);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    bool answered = false;
    bool converted = false;
    // Waits up to 300 ms in 10 ms polls. Unrelated events are kept in deferred rather than lost.
    while (!answered && std::chrono::steady_clock::now() < end) {
        xcb_generic_event_t* event = session->WaitForEvent(10);
        if (!event)
            continue;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if ((event->response_type & 0x7F) == XCB_SELECTION_NOTIFY && notify->requestor == requestor) {
            answered = true;
            // A property of None means the conversion was refused or nobody owns the selection.
            converted = notify->property != XCB_NONE;
            free(event);
        } else {
            session->deferred.push_back(event);
        }
    }
    if (!converted)
        return false;
    // Delete is set, so the property is removed once read. The length counts 32-bit units: 1 << 18
    // of them is 1 MiB.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 1, requestor, session->atoms.clipboardProperty,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxWords),
                               nullptr);
    // Text handed over in pieces (INCR) or in another form is not taken.
    const bool usable = reply && reply->type == session->atoms.utf8 && reply->format == 8;
    if (usable) {
        const auto* bytes = static_cast<const unsigned char*>(xcb_get_property_value(reply));
        text = Utf16FromUtf8(bytes, static_cast<size_t>(xcb_get_property_value_length(reply)));
    }
    free(reply);
    // On false, text is left as it was.
    return usable;
}

} // namespace platform::x11
