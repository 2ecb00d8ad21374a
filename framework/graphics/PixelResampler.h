#pragma once

#include <cstdint>

// Area-averaging bilinear resampling of 32-bit pixels; each of a pixel's four bytes is averaged on its own,
// so colour and alpha are treated alike.

// One region of pixels: the first pixel, the row span in pixels, and the region's width and height.
struct PixelRegion {
    std::uint32_t* pixels;
    int rowSpan;
    int width;
    int height;
};

// Resamples the whole source region into the whole destination region. Samples beyond the source's last
// column or row repeat that column or row, so the edges keep their colour. An empty destination is left
// alone; an empty source clears the destination to 0.
void ResamplePixels(const PixelRegion& source, const PixelRegion& destination);

// Resamples a strip of frames laid side by side (horizontal) or one above the other, frame by frame, so that
// no frame bleeds into its neighbour. Fewer than two frames: the whole source into the whole destination.
void ResampleFrameStrip(const PixelRegion& source, const PixelRegion& destination, int frames,
                        bool horizontal);
