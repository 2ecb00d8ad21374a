/*
 * Keeps one process-wide cache of drawing-kit fonts behind a critical section, and builds missing
 * fonts from system fonts. GetFontForStyle searches the cache first. On a miss it describes a
 * system font from the style, wraps it in a cached font, stores that and records it on the style.
 * Release deletes every font and gives up the list, and it also runs when the static cache is
 * destroyed.
 */
#include "framework/graphics/FontCache.h"

#include "framework/PointerList.h"
#include "framework/graphics/ITextStyle.h"
#include "platform/CriticalSection.h"
#include "platform/Raster.h"
#include "platform/SystemFont.h"

#include <cstring>

namespace {

class FontCache {
public:
    ~FontCache() { Release(); }

    Raster_CachedFont* Find(const ITextStyle* style) {
        platform::CriticalSectionLock lock(section_);
        for (int32_t i = 0; i < entries_.Count(); ++i) {
            const FontCacheEntry* entry = entries_.Get(i);
            // The first match wins, so a later entry with the same key is never returned.
            if (entry->size == style->size && entry->orientation == style->orientation &&
                entry->style == style->style &&
                std::strncmp(entry->face, style->face, sizeof entry->face) == 0) {
                return entry->font;
            }
        }
        return nullptr;
    }

    bool Add(Raster_CachedFont* font, const ITextStyle* style) {
        auto* entry = new FontCacheEntry{style->size, style->orientation, style->style, {}, font};
        // At most 31 bytes are copied, so the zeroed last byte always ends the face.
        std::memcpy(entry->face, style->face, strnlen(style->face, sizeof entry->face - 1));
        platform::CriticalSectionLock lock(section_);
        const int32_t before = entries_.Count();
        entries_.Add(entry);
        // An unchanged count means the list could not grow, and the caller keeps the font.
        if (entries_.Count() == before) {
            delete entry;
            return false;
        }
        return true;
    }

    void Release() {
        platform::CriticalSectionLock lock(section_);
        for (int32_t i = 0; i < entries_.Count(); ++i) {
            // Only the fonts are deleted here; FreeBlock then gives up the list's block.
            delete entries_.Get(i)->font;
        }
        entries_.FreeBlock();
    }

private:
    platform::CriticalSection section_;
    PointerList<FontCacheEntry> entries_;
};

// Built on first use; its destructor runs Release at static teardown.
FontCache& Cache() {
    static FontCache cache;
    return cache;
}

// Any quality value not listed means no antialiasing.
platform::FontQuality QualityOf(int32_t quality) {
    switch (quality) {
    case ITextStyle::kQualityDefault:
        return platform::FontQuality::Default;
    case ITextStyle::kQualityClearType:
        return platform::FontQuality::ClearType;
    case ITextStyle::kQualityAntiAliased:
        return platform::FontQuality::Antialiased;
    default:
        return platform::FontQuality::NotAntialiased;
    }
}

} // namespace

Raster_CachedFont* FindCachedFont(const ITextStyle* style) {
    return Cache().Find(style);
}

bool AddCachedFont(Raster_CachedFont* font, const ITextStyle* style) {
    return Cache().Add(font, style);
}

Raster_CachedFont* GetFontForStyle(ITextStyle* style) {
    // A hit is remembered on the style, so later draws skip the search.
    if (Raster_CachedFont* cached = FindCachedFont(style)) {
        style->cachedFont = cached;
        return cached;
    }
    platform::FontDescription description;
    description.height = style->size;
    description.width = 0;
    // The orientation is scaled by 10 into both fields, e.g. 90 gives 900.
    description.escapement = style->orientation * 10;
    description.orientation = style->orientation * 10;
    // Only kStyleBold gives bold and only kStyleItalic gives italic, so no style value gives both.
    description.weight =
        style->style == ITextStyle::kStyleBold ? platform::kFontWeightBold : platform::kFontWeightNormal;
    description.italic = style->style == ITextStyle::kStyleItalic;
    description.quality = QualityOf(style->quality);
    // The face is taken up to its first zero or the array's end, whichever comes first.
    description.face.assign(style->face, strnlen(style->face, sizeof style->face));
    platform::FontHandle systemFont = platform::CreateSystemFont(description);
    if (systemFont == nullptr) {
        return nullptr;
    }
    auto* font = new Raster_CachedFont();
    // The cached font is flagged to own the system font.
    font->SetFont(systemFont, Raster_FontOwnsSystemFont | Raster_FontSystemText);
    // If the cache cannot take the new font, it is deleted here and the style keeps whatever font
    // it had.
    if (!AddCachedFont(font, style)) {
        delete font;
        return nullptr;
    }
    style->cachedFont = font;
    return font;
}

void ReleaseFontCache() {
    Cache().Release();
}
