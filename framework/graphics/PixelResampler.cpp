/*
 * Scales 32-bit pixel regions by sampling each destination pixel bilinearly at its mapped source
 * position. When shrinking, it averages a block of such samples so that every covered source pixel
 * contributes. Each of a pixel's four bytes is mixed, clamped and truncated on its own.
 * ResampleFrameStrip clears the destination, cuts both strips into per-frame regions that keep the
 * original row span, and resamples each pair separately.
 */
#include "framework/graphics/PixelResampler.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRoundingAllowance = 1e-9;

// Adds the bilinear mix of the four pixels around (x0 + fx, y0 + fy) to the four byte sums.
void AddBilinearSample(const PixelRegion& source, int x0, int y0, double fx, double fy, double sums[4]) {
    // Positions past the edge are clamped to the last column or row, so x0 + u beyond the source
    // repeats the edge pixel; e.g. width 10, x0 9: xa and xb are both 9.
    const int lastColumn = source.width - 1;
    const int lastRow = source.height - 1;
    const int xa = std::min(x0, lastColumn);
    const int xb = std::min(x0 + 1, lastColumn);
    const int ya = std::min(y0, lastRow);
    const int yb = std::min(y0 + 1, lastRow);
    const std::uint32_t* rowA = source.pixels + static_cast<long>(ya) * source.rowSpan;
    const std::uint32_t* rowB = source.pixels + static_cast<long>(yb) * source.rowSpan;
    const std::uint32_t corners[4] = {rowA[xa], rowA[xb], rowB[xa], rowB[xb]};
    // Corner weights in the order of corners; e.g. fx 0.25, fy 0.5 gives 0.375, 0.125, 0.375,
    // 0.125.
    const double weights[4] = {(1.0 - fx) * (1.0 - fy), fx * (1.0 - fy), (1.0 - fx) * fy, fx * fy};
    for (int corner = 0; corner < 4; ++corner) {
        for (int byte = 0; byte < 4; ++byte) {
            sums[byte] += weights[corner] * static_cast<double>((corners[corner] >> (8 * byte)) & 0xFFu);
        }
    }
}

void ClearRegion(const PixelRegion& region) {
    for (int row = 0; row < region.height; ++row) {
        std::fill_n(region.pixels + static_cast<long>(row) * region.rowSpan, region.width, 0u);
    }
}

} // namespace

void ResamplePixels(const PixelRegion& source, const PixelRegion& destination) {
    if (destination.width <= 0 || destination.height <= 0 || destination.pixels == nullptr) {
        return;
    }
    if (source.width <= 0 || source.height <= 0 || source.pixels == nullptr) {
        ClearRegion(destination);
        return;
    }
    // Source pixels per destination pixel; e.g. 10 source columns into 4 gives stepX 2.5, so
    // destination column j maps to source column 2.5 * j.
    const double stepX = static_cast<double>(source.width) / destination.width;
    const double stepY = static_cast<double>(source.height) / destination.height;
    // A cell covers every source pixel that one destination pixel stands for when shrinking.
    const int cellColumns = std::max(1, static_cast<int>(stepX + 0.99999999999));
    // Adding just under 1 before truncating rounds a step up: 2.5 gives 3 and 2.0 gives 2. An
    // enlargement (step below 1) gives 1, so each destination pixel then takes a single bilinear
    // sample.
    const int cellRows = std::max(1, static_cast<int>(stepY + 0.99999999999));
    const double weight = 1.0 / (cellColumns * cellRows);

    for (int i = 0; i < destination.height; ++i) {
        const double y = stepY * i;
        const int y0 = static_cast<int>(y);
        const double fy = y - y0;
        std::uint32_t* out = destination.pixels + static_cast<long>(i) * destination.rowSpan;
        for (int j = 0; j < destination.width; ++j) {
            const double x = stepX * j;
            const int x0 = static_cast<int>(x);
            const double fx = x - x0;
            double sums[4] = {0.0, 0.0, 0.0, 0.0};
            for (int v = 0; v < cellRows; ++v) {
                for (int u = 0; u < cellColumns; ++u) {
                    // All of a cell's samples share the same fractions, shifted by whole pixels;
                    // e.g. x0 2, fx 0.5 and 3 columns sample at 2.5, 3.5 and 4.5.
                    AddBilinearSample(source, x0 + u, y0 + v, fx, fy, sums);
                }
            }
            std::uint32_t pixel = 0;
            for (int byte = 0; byte < 4; ++byte) {
                // The four bilinear weights add up to 1 only within rounding; without the small allowance an
                // opaque or white pixel would truncate to 254.
                const double sum = sums[byte] * weight + kRoundingAllowance;
                const auto value = static_cast<std::uint32_t>(std::clamp(sum, 0.0, 255.0));
                pixel |= value << (8 * byte);
            }
            out[j] = pixel;
        }
    }
}

void ResampleFrameStrip(const PixelRegion& source, const PixelRegion& destination, int frames,
                        bool horizontal) {
    if (frames < 2) {
        ResamplePixels(source, destination);
        return;
    }
    if (destination.pixels == nullptr) {
        return;
    }
    ClearRegion(destination);
    const int sourceLength = horizontal ? source.width : source.height;
    const int destinationLength = horizontal ? destination.width : destination.height;
    for (int frame = 0; frame < frames; ++frame) {
        // Frame starts are rounded to the nearest pixel while sizes are truncated; e.g. length 100
        // with 3 frames gives starts 0, 33 and 67, each of size 33.
        const int sourceStart = static_cast<int>(static_cast<double>(sourceLength) * frame / frames + 0.5);
        const int sourceSize = sourceLength / frames;
        const int destinationStart =
            static_cast<int>(static_cast<double>(destinationLength) * frame / frames + 0.5);
        // e.g. destination length 60 with 3 frames gives starts 0, 20 and 40 and size (60 - 3) / 3
        // = 19, so each frame's region ends before the next frame's start.
        const int destinationSize = (destinationLength - frames) / frames;
        PixelRegion from = source;
        PixelRegion to = destination;
        if (horizontal) {
            from.pixels += sourceStart;
            from.width = sourceSize;
            to.pixels += destinationStart;
            to.width = destinationSize;
        } else {
            from.pixels += static_cast<long>(sourceStart) * source.rowSpan;
            from.height = sourceSize;
            to.pixels += static_cast<long>(destinationStart) * destination.rowSpan;
            to.height = destinationSize;
        }
        ResamplePixels(from, to);
    }
}
