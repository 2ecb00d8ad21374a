#include "framework/graphics/PixelResampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::uint8_t ByteOf(std::uint32_t pixel, int byte) {
    return static_cast<std::uint8_t>(pixel >> (8 * byte));
}

struct Image {
    Image(int w, int h, int span, std::uint32_t fill)
        : width(w), height(h), rowSpan(span), pixels(span * h, fill) {}
    PixelRegion Region() { return {pixels.data(), rowSpan, width, height}; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * rowSpan + x)]; }
    int width;
    int height;
    int rowSpan;
    std::vector<std::uint32_t> pixels;
};

TEST(PixelResampler, HalvingAveragesEachByteSeparately) {
    Image source(2, 1, 2, 0);
    source.pixels = {0x10FF2001u, 0x20013003u};
    Image target(1, 1, 1, 0xDEADBEEFu);
    ResamplePixels(source.Region(), target.Region());
    const std::uint32_t result = target.At(0, 0);
    EXPECT_EQ(ByteOf(result, 3), (0x10 + 0x20) / 2);
    EXPECT_EQ(ByteOf(result, 2), (0xFF + 0x01) / 2);
    EXPECT_EQ(ByteOf(result, 1), (0x20 + 0x30) / 2);
    EXPECT_EQ(ByteOf(result, 0), (0x01 + 0x03) / 2); // 2: the average is truncated
}

TEST(PixelResampler, UniformImageKeepsItsColourUpToTheEdgesAtAnyScale) {
    // A fault that treats samples beyond the last column or row as transparent black darkens the right and
    // bottom edges, and truncating bilinear weights that add up to a hair below 1 turns 255 into 254: every
    // byte of a uniform image must stay exactly as it was.
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {{4, 4, 8, 8},  {4, 4, 7, 5}, {8, 8, 4, 4}, {9, 5, 4, 3},
                 {3, 3, 10, 2}, {1, 1, 5, 5}, {4, 4, 11, 9}};
    for (const std::uint32_t colour : {0xFF4080C0u, 0xFFFFFFFFu}) {
        for (const auto& c : cases) {
            Image source(c.sw, c.sh, c.sw + 3, colour);
            Image target(c.dw, c.dh, c.dw + 1, 0);
            ResamplePixels(source.Region(), target.Region());
            for (int y = 0; y < c.dh; ++y) {
                for (int x = 0; x < c.dw; ++x) {
                    for (int byte = 0; byte < 4; ++byte) {
                        ASSERT_EQ(ByteOf(target.At(x, y), byte), ByteOf(colour, byte))
                            << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " at " << x << ","
                            << y;
                    }
                }
            }
        }
    }
}

TEST(PixelResampler, UpscalingInterpolatesBetweenNeighbours) {
    Image source(2, 1, 2, 0);
    source.pixels = {0x00000000u, 0x000000C8u}; // blue 0 and 200
    Image target(4, 1, 4, 0);
    ResamplePixels(source.Region(), target.Region());
    // Positions 0, 0.5, 1, 1.5 of the source: 0, 100, 200 and the last column repeated.
    EXPECT_EQ(ByteOf(target.At(0, 0), 0), 0);
    EXPECT_EQ(ByteOf(target.At(1, 0), 0), 100);
    EXPECT_EQ(ByteOf(target.At(2, 0), 0), 200);
    EXPECT_EQ(ByteOf(target.At(3, 0), 0), 200);
}

TEST(PixelResampler, EmptyRegionsAreSafe) {
    Image source(4, 4, 4, 0xFFFFFFFFu);
    Image target(2, 2, 2, 0x12345678u);
    PixelRegion emptyTarget = target.Region();
    emptyTarget.width = 0;
    ResamplePixels(source.Region(), emptyTarget);
    emptyTarget = target.Region();
    emptyTarget.height = 0;
    ResamplePixels(source.Region(), emptyTarget);
    EXPECT_EQ(target.At(1, 1), 0x12345678u);

    PixelRegion emptySource = source.Region();
    emptySource.width = 0;
    ResamplePixels(emptySource, target.Region());
    EXPECT_EQ(target.At(0, 0), 0u);
    EXPECT_EQ(target.At(1, 1), 0u);
}

TEST(PixelResampler, FramesOfAStripDoNotBleedIntoEachOther) {
    // Two horizontal frames of 4 x 2: red, then green. Shrunk into 6 x 1: each frame region is
    // trunc((6 - 2) / 2) = 2 wide, starting at columns 0 and 3; the rest of the strip is cleared.
    const std::uint32_t red = 0xFFFF0000u;
    const std::uint32_t green = 0xFF00FF00u;
    Image source(8, 2, 8, red);
    for (int y = 0; y < 2; ++y) {
        for (int x = 4; x < 8; ++x) {
            source.pixels[static_cast<std::size_t>(y * 8 + x)] = green;
        }
    }
    Image target(6, 1, 6, 0x77777777u);
    ResampleFrameStrip(source.Region(), target.Region(), 2, true);
    EXPECT_EQ(target.At(0, 0), red);
    EXPECT_EQ(target.At(1, 0), red);
    EXPECT_EQ(target.At(2, 0), 0u);
    EXPECT_EQ(target.At(3, 0), green);
    EXPECT_EQ(target.At(4, 0), green);
    EXPECT_EQ(target.At(5, 0), 0u);
}

TEST(PixelResampler, VerticalStripUsesRows) {
    const std::uint32_t top = 0xFF0000FFu;
    const std::uint32_t bottom = 0xFFFFFF00u;
    Image source(2, 4, 2, top);
    for (int x = 0; x < 2; ++x) {
        source.pixels[static_cast<std::size_t>(2 * 2 + x)] = bottom;
        source.pixels[static_cast<std::size_t>(3 * 2 + x)] = bottom;
    }
    Image target(1, 8, 1, 0x77777777u);
    ResampleFrameStrip(source.Region(), target.Region(), 2, false);
    // Frame regions of trunc((8 - 2) / 2) = 3 rows at rows 0 and 4.
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(target.At(0, y), top) << y;
        EXPECT_EQ(target.At(0, y + 4), bottom) << y;
    }
    EXPECT_EQ(target.At(0, 3), 0u);
    EXPECT_EQ(target.At(0, 7), 0u);
}

} // namespace
