/*
 * Tests the lists of scaled bitmap strips and cached bitmaps. Strips registered with
 * AddScaledBitmap are rebuilt by RescaleBitmaps from the resource the editor loads for their id,
 * frame by frame, with one spare pixel after each frame. The release functions empty both lists.
 * TearDown releases both after every test, so no strip carries over into the next.
 */
#include "framework/graphics/BitmapLists.h"

#include "platform/Raster.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// A strip of three frames of 10 x 10 pixels, red, green and blue, side by side or one above the other.
std::unique_ptr<Raster_MemBitmap> ThreeFrames(bool horizontal) {
    // Frame i starts at 10 * i along the strip's long side; the short side is 10.
    auto bitmap = std::make_unique<Raster_MemBitmap>();
    bitmap->Resize(horizontal ? 30 : 10, horizontal ? 10 : 30);
    const uint32_t colours[] = {kRed, kGreen, kBlue};
    for (int frame = 0; frame < 3; ++frame) {
        Raster_FillRect(bitmap.get(), horizontal ? 10 * frame : 0, horizontal ? 0 : 10 * frame, 10, 10,
                        colours[frame], 1.0f, Raster_ModeCopy);
    }
    return bitmap;
}

// The strip has a bitmap but no width or height yet; RescaleBitmaps sets them from the loaded
// resource.
IBitmapStrip* Strip(bool horizontal) {
    auto* strip = new IBitmapStrip();
    strip->frames = 3;
    strip->horizontal = horizontal;
    return strip;
}

class BitmapLists : public ::testing::Test {
protected:
    void TearDown() override {
        ReleaseScaledBitmapList();
        ReleaseBitmapCache();
    }

    ResizeTestEffect plug;
    TestEditor editor{&plug};
};

TEST_F(BitmapLists, RescalingRebuildsEachStripFromItsResourceFrameByFrame) {
    std::vector<int32_t> loaded;
    // Records each id asked for; id 7 gets a horizontal strip, any other id a vertical one.
    editor.resource = [&](int32_t id) {
        loaded.push_back(id);
        return ThreeFrames(id == 7);
    };
    IBitmapStrip* horizontal = Strip(true);
    IBitmapStrip* vertical = Strip(false);
    AddScaledBitmap(7, "knob.png", horizontal);
    AddScaledBitmap(8, "meter.png", vertical);

    RescaleBitmaps(&editor, 2.0);
    EXPECT_EQ(loaded, (std::vector<int32_t>{7, 8}));
    // 30 x 10 at scale 2 is 60 x 20, plus one spare column per frame: frames of 20 pixels at 0, 21 and 42.
    EXPECT_EQ(horizontal->width, 63);
    EXPECT_EQ(horizontal->height, 20);
    EXPECT_EQ(horizontal->bitmap->GetWidth(), 63);
    const uint32_t colours[] = {kRed, kGreen, kBlue};
    for (int frame = 0; frame < 3; ++frame) {
        // With three frames over 63 pixels, frame 1 starts at 63 * 1 / 3 = 21: its pixels are 21
        // to 40, and 41 is spare.
        const int start = static_cast<int>(63.0 * frame / 3 + 0.5);
        for (int x = start; x < start + 20; ++x) {
            ASSERT_EQ(horizontal->bitmap->PixelAt(x, 10), colours[frame]) << frame << " " << x;
            ASSERT_EQ(horizontal->bitmap->PixelAt(x, 19), colours[frame]) << frame << " " << x;
        }
        // The spare column after each frame stays zero.
        EXPECT_EQ(horizontal->bitmap->PixelAt(start + 20, 10), 0u) << frame;
    }
    EXPECT_EQ(vertical->width, 20);
    EXPECT_EQ(vertical->height, 63);
    // Vertical frames of 20 rows start at rows 0, 21 and 42, so row 1 is red, row 30 green and row
    // 60 blue.
    EXPECT_EQ(vertical->bitmap->PixelAt(19, 1), kRed);
    EXPECT_EQ(vertical->bitmap->PixelAt(0, 30), kGreen);
    EXPECT_EQ(vertical->bitmap->PixelAt(10, 60), kBlue);

    // Shrinking averages: at scale 0.5 the strip is 15 + 3 pixels wide, frames of 5 at 0, 6 and 12.
    RescaleBitmaps(&editor, 0.5);
    EXPECT_EQ(horizontal->width, 18);
    EXPECT_EQ(horizontal->height, 5);
    // Column 6 is the first column of frame 1, which starts at 18 * 1 / 3 = 6.
    EXPECT_EQ(horizontal->bitmap->PixelAt(6, 4), kGreen);
}

TEST_F(BitmapLists, AMissingResourceLeavesTheStripAlone) {
    // The loader finds nothing and returns an empty pointer.
    editor.resource = [](int32_t) { return std::unique_ptr<Raster_MemBitmap>(); };
    IBitmapStrip* strip = Strip(true);
    strip->bitmap->Resize(4, 4);
    strip->width = 4;
    strip->height = 4;
    AddScaledBitmap(3, "gone.png", strip);
    // The strip keeps its 4 x 4 size and bitmap instead of being emptied.
    RescaleBitmaps(&editor, 2.0);
    EXPECT_EQ(strip->width, 4);
    EXPECT_EQ(strip->bitmap->GetWidth(), 4);
}

TEST_F(BitmapLists, AScaleThatLeavesNoPixelsGivesAnEmptyStrip) {
    editor.resource = [](int32_t) { return ThreeFrames(true); };
    IBitmapStrip* strip = Strip(true);
    AddScaledBitmap(1, "tiny.png", strip);
    // At 0.01 the 30 x 10 source shrinks to 0.3 x 0.1 pixels, and the strip ends up 0 x 0.
    RescaleBitmaps(&editor, 0.01);
    EXPECT_EQ(strip->width, 0);
    EXPECT_EQ(strip->height, 0);
}

TEST_F(BitmapLists, ReleasingEmptiesTheLists) {
    AddScaledBitmap(1, "a.png", Strip(true));
    AddScaledBitmap(2, "b.png", Strip(false));
    // The cached bitmap goes to the other list: ScaledBitmapCount still counts only the two
    // strips.
    auto* cached = new Raster_MemBitmap();
    cached->Resize(8, 8);
    AddCachedBitmap(cached);
    EXPECT_EQ(ScaledBitmapCount(), 2);
    ReleaseScaledBitmapList();
    ReleaseBitmapCache();
    EXPECT_EQ(ScaledBitmapCount(), 0);
    // Rescaling an empty list loads nothing.
    bool loaded = false;
    editor.resource = [&](int32_t) {
        loaded = true;
        return std::unique_ptr<Raster_MemBitmap>();
    };
    RescaleBitmaps(&editor, 1.5);
    EXPECT_FALSE(loaded);
}

} // namespace
