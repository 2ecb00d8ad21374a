#pragma once

#include <cstdint>
#include <memory>
#include <string>

class IGraphics;
class Raster_Bitmap;
class Raster_MemBitmap;

// The process-wide bitmap lists: bitmaps loaded from resources, and the bitmap strips that follow the GUI
// scale and are rebuilt from their resources whenever the scale is applied. Each list has its own lock and
// lives from module load to module unload. Nothing in the meter adds an entry.

// A strip of frames laid side by side (left to right) or one above the other.
struct IBitmapStrip {
    std::unique_ptr<Raster_MemBitmap> bitmap;
    int32_t width = 0;
    int32_t height = 0;
    int32_t frames = 1;
    bool horizontal = true;

    IBitmapStrip();
    ~IBitmapStrip();
};

struct ScaledBitmapEntry {
    int32_t resourceId;
    std::string resourceName;
    IBitmapStrip* strip; // owned by the list
};

// Takes a loaded bitmap into the bitmap cache.
void AddCachedBitmap(Raster_MemBitmap* bitmap);
// Takes the strip into the scaled-bitmap list; it is rebuilt from the resource at every rescale.
void AddScaledBitmap(int32_t resourceId, const char* resourceName, IBitmapStrip* strip);
int32_t ScaledBitmapCount();

// Rebuilds every scaled strip from its resource at the GUI scale, frame by frame.
void RescaleBitmaps(IGraphics* graphics, double scale);
// Resamples a strip of frames into the destination (see ResampleFrameStrip).
void ResampleFrames(const Raster_Bitmap* source, Raster_Bitmap* destination, int32_t frames, bool horizontal);

// Run at module unload: delete every entry's bitmap or strip, then the entries.
void ReleaseBitmapCache();
void ReleaseScaledBitmapList();
