/*
 * Implements the built-in edit box. On MsgCreate its procedure attaches an EditData to the
 * window's extra, holding the text, limit, font and a whole-text selection flag, and the public
 * functions find that data again through the window. Typed characters are appended as UTF-8, and
 * backspace removes one whole code point. A pending select-all makes the next keystroke replace
 * the text.
 */
#include "platform/EditBox.h"

#include "platform/SystemFont.h"
#include "platform/Text.h"
#include "platform/WindowData.h"

namespace platform {

namespace {

struct EditData : WindowExtra {
    std::string text;
    size_t limit = 30000;
    FontHandle font = nullptr;
    bool allSelected = false;

    // The box owns its font and deletes it when the window's extra goes away.
    ~EditData() override { DeleteSystemFont(font); }
};

EditData* DataOf(WindowHandle edit) {
    Window* window = core::Find(edit);
    return window ? dynamic_cast<EditData*>(window->extra.get()) : nullptr;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx); e.g. "é" is two bytes but
// one character.
size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

void TypeCharacter(EditData& data, unsigned code) {
    if (code == KeyBackspace) {
        if (data.allSelected)
            data.text.clear();
        // Pops bytes until a lead byte has been removed, which deletes exactly one code point.
        while (!data.text.empty()) {
            const bool continuation = (static_cast<unsigned char>(data.text.back()) & 0xC0) == 0x80;
            data.text.pop_back();
            if (!continuation)
                break;
        }
        data.allSelected = false;
        return;
    }
    // Control codes below 0x20 and values past the Unicode range are dropped; once the limit is
    // reached, further characters are ignored and the text is not truncated.
    if (code < 0x20 || code > 0x10FFFF)
        return;
    if (data.allSelected)
        data.text.clear();
    data.allSelected = false;
    if (CharacterCount(data.text) < data.limit)
        AppendUtf8(data.text, code);
}

} // namespace

namespace core {
intptr_t EditBoxProcedure(WindowHandle edit, unsigned message, uintptr_t first, intptr_t second) {
    Window* window = Find(edit);
    switch (message) {
    case MsgCreate: {
        auto data = std::make_unique<EditData>();
        data->text = window->title;
        window->extra = std::move(data);
        return 0;
    }
    case MsgChar:
        if (EditData* data = DataOf(edit))
            TypeCharacter(*data, static_cast<unsigned>(first));
        return 0;
    case MsgDialogCode:
        return DialogHasSetSelection | DialogWantChars;
    default:
        return DefaultWindowProcedure(edit, message, first, second);
    }
}
} // namespace core

std::string GetEditText(WindowHandle edit) {
    EditData* data = DataOf(edit);
    return data ? data->text : std::string();
}

// Takes ownership of the font. The previous font is deleted unless it is the same handle, and a
// font given to a window that is no edit box is deleted at once.
void SetEditFont(WindowHandle edit, FontHandle font) {
    if (EditData* data = DataOf(edit)) {
        if (data->font != font)
            DeleteSystemFont(data->font);
        data->font = font;
    } else {
        DeleteSystemFont(font);
    }
}

void SetEditLimit(WindowHandle edit, size_t limit) {
    if (EditData* data = DataOf(edit))
        data->limit = limit;
}

void SelectAllEditText(WindowHandle edit) {
    if (EditData* data = DataOf(edit))
        data->allSelected = true;
}

bool IsEditTextSelected(WindowHandle edit) {
    EditData* data = DataOf(edit);
    return data && data->allSelected;
}

FontHandle GetEditFont(WindowHandle edit) {
    EditData* data = DataOf(edit);
    return data ? data->font : nullptr;
}

EditColours QueryEditColours(WindowHandle edit) {
    EditColours colours;
    SendMessage(GetParent(edit), MsgEditColour, reinterpret_cast<uintptr_t>(&colours),
                reinterpret_cast<intptr_t>(edit));
    return colours;
}

} // namespace platform
