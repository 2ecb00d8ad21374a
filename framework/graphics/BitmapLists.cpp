/*
 * Keeps two process-wide lists, each a function-local static built on first use with its own
 * critical section: cached bitmaps, and scaled strips that RescaleBitmaps reloads from their PNG
 * resource and resamples to the GUI scale. Adding hands the object to its list, and a failed add
 * deletes what was handed over. Release frees every owned bitmap or strip and then the list's
 * block, and each list's destructor runs Release too.
 */
#include "framework/graphics/BitmapLists.h"

#include "framework/PointerList.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/PixelResampler.h"
#include "platform/CriticalSection.h"
#include "platform/Raster.h"

IBitmapStrip::IBitmapStrip() : bitmap(std::make_unique<Raster_MemBitmap>()) {}
IBitmapStrip::~IBitmapStrip() = default;

namespace {

struct BitmapCacheEntry {
    std::unique_ptr<Raster_MemBitmap> bitmap;
};

struct BitmapCache {
    // Release also runs when the static is destroyed at teardown.
    ~BitmapCache() { Release(); }
    void Release() {
        platform::CriticalSectionLock lock(section);
        // Each bitmap is freed under the lock before FreeBlock gives up the list's block.
        for (int32_t i = 0; i < entries.Count(); ++i) {
            entries.Get(i)->bitmap.reset();
        }
        entries.FreeBlock();
    }
    platform::CriticalSection section;
    PointerList<BitmapCacheEntry> entries;
};

struct ScaledBitmapList {
    ~ScaledBitmapList() { Release(); }
    void Release() {
        platform::CriticalSectionLock lock(section);
        for (int32_t i = 0; i < entries.Count(); ++i) {
            ScaledBitmapEntry* entry = entries.Get(i);
            delete entry->strip;
            entry->strip = nullptr;
        }
        entries.FreeBlock();
    }
    platform::CriticalSection section;
    PointerList<ScaledBitmapEntry> entries;
};

// Built on its first call, so no add can reach the list before it exists.
BitmapCache& Bitmaps() {
    static BitmapCache cache;
    return cache;
}

ScaledBitmapList& ScaledBitmaps() {
    static ScaledBitmapList list;
    return list;
}

// Describes a bitmap's whole pixel area, with its row span, as one region for ResampleFrameStrip.
PixelRegion WholeBitmap(const Raster_Bitmap* bitmap) {
    // The resampler only writes into the destination region; a source region is read only.
    return {const_cast<std::uint32_t*>(bitmap->GetPixels()), bitmap->GetRowSpan(), bitmap->GetWidth(),
            bitmap->GetHeight()};
}

} // namespace

void AddCachedBitmap(Raster_MemBitmap* bitmap) {
    auto* entry = new BitmapCacheEntry{std::unique_ptr<Raster_MemBitmap>(bitmap)};
    BitmapCache& cache = Bitmaps();
    platform::CriticalSectionLock lock(cache.section);
    const int32_t before = cache.entries.Count();
    cache.entries.Add(entry);
    // Add gives no result, so an unchanged count is taken as a failed add; deleting the entry then
    // frees the bitmap through its unique_ptr.
    if (cache.entries.Count() == before) {
        delete entry;
    }
}

void AddScaledBitmap(int32_t resourceId, const char* resourceName, IBitmapStrip* strip) {
    // A null name is stored as empty, so the std::string is never built from null.
    auto* entry = new ScaledBitmapEntry{resourceId, resourceName != nullptr ? resourceName : "", strip};
    ScaledBitmapList& list = ScaledBitmaps();
    platform::CriticalSectionLock lock(list.section);
    const int32_t before = list.entries.Count();
    list.entries.Add(entry);
    // The list was to own the strip, so a failed add deletes the strip along with the entry.
    if (list.entries.Count() == before) {
        delete entry->strip;
        delete entry;
    }
}

int32_t ScaledBitmapCount() {
    ScaledBitmapList& list = ScaledBitmaps();
    platform::CriticalSectionLock lock(list.section);
    return list.entries.Count();
}

void RescaleBitmaps(IGraphics* graphics, double scale) {
    ScaledBitmapList& list = ScaledBitmaps();
    // A resource scale of zero or below counts as 1, which also keeps the divisions below from
    // dividing by zero.
    const int32_t resourceScale =
        graphics->GetBitmapResourceScale() > 0 ? graphics->GetBitmapResourceScale() : 1;
    for (int32_t i = 0; i < list.entries.Count(); ++i) {
        ScaledBitmapEntry* entry = list.entries.Get(i);
        IBitmapStrip* strip = entry->strip;
        std::unique_ptr<Raster_MemBitmap> loaded =
            graphics->LoadPNGResource(entry->resourceId, entry->resourceName.c_str());
        // A resource that fails to load, or an entry without a strip, leaves that strip as it was.
        if (!loaded || strip == nullptr) {
            continue;
        }
        // A 200-pixel-wide resource at resource scale 2 and GUI scale 1.5 gives 200 / 2 * 1.5 =
        // 150.
        const auto width = static_cast<int32_t>((loaded->GetWidth() / resourceScale) * scale);
        const auto height = static_cast<int32_t>((loaded->GetHeight() / resourceScale) * scale);
        Raster_MemBitmap resized;
        // When either side comes to zero or less, resized keeps its default-constructed size, and
        // that size is what gets resampled and copied.
        if (width > 0 && height > 0) {
            // One spare column or row per frame keeps the frames apart.
            const bool several = strip->frames > 1;
            // Three horizontal frames at width 150 give 153 columns.
            resized.Resize(width + (several && strip->horizontal ? strip->frames : 0),
                           height + (several && !strip->horizontal ? strip->frames : 0));
        }
        ResampleFrames(loaded.get(), &resized, strip->frames, strip->horizontal);
        // The strip keeps its own bitmap object; only its size and pixels change, by a plain copy
        // from resized.
        strip->bitmap->Resize(resized.GetWidth(), resized.GetHeight());
        Raster_Blit(strip->bitmap.get(), &resized, 0, 0, nullptr, 1.0f, Raster_ModeCopy);
        strip->width = resized.GetWidth();
        strip->height = resized.GetHeight();
    }
}

void ResampleFrames(const Raster_Bitmap* source, Raster_Bitmap* destination, int32_t frames,
                    bool horizontal) {
    ResampleFrameStrip(WholeBitmap(source), WholeBitmap(destination), frames, horizontal);
}

void ReleaseBitmapCache() {
    Bitmaps().Release();
}

void ReleaseScaledBitmapList() {
    ScaledBitmaps().Release();
}
