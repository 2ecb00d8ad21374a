#pragma once
// Raster: the editor's bitmaps and the drawing it does without cairo. Pixels are 32-bit values
// A << 24 | R << 16 | G << 8 | B, rows top-down, not premultiplied. Every primitive is clipped to its bitmap.

#include "platform/DeviceContext.h"
#include "platform/Types.h"

#include <cstdint>
#include <memory>
#include <vector>

// Drawing modes.
constexpr int Raster_ModeCopy = 0;
constexpr int Raster_ModeUseAlpha =
    0x10000; // opacity is multiplied by the colour's (or source pixel's) alpha

// Text format flags.
constexpr unsigned Raster_TextCentre = 0x1;
constexpr unsigned Raster_TextRight = 0x2;
constexpr unsigned Raster_TextNoClip = 0x100;
constexpr unsigned Raster_TextMeasure = 0x400;
constexpr unsigned Raster_TextUseAlpha = 0x40000000;

// Font flags.
constexpr unsigned Raster_FontOwnsSystemFont = 0x200;
constexpr unsigned Raster_FontSystemText = 0x400;

class Raster_Bitmap {
public:
    virtual ~Raster_Bitmap() = default;

    uint32_t* GetPixels() { return pixels.empty() ? nullptr : pixels.data(); }
    const uint32_t* GetPixels() const { return pixels.empty() ? nullptr : pixels.data(); }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    // Pixels from one row to the next: the width raised to a multiple of 4.
    int GetRowSpan() const { return rowSpan; }
    // Pixel at (x, y), 0 outside the bitmap.
    uint32_t PixelAt(int x, int y) const;

protected:
    // Sizes below 1 leave the bitmap without pixels. New pixels are 0.
    void Allocate(int width, int height);

private:
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    int rowSpan = 0;
};

// The back buffer: a fixed-size bitmap with a memory device context over its pixels.
class Raster_SysBitmap : public Raster_Bitmap {
public:
    Raster_SysBitmap(int width, int height);
    ~Raster_SysBitmap() override;
    Raster_SysBitmap(const Raster_SysBitmap&) = delete;
    Raster_SysBitmap& operator=(const Raster_SysBitmap&) = delete;

    // Null when the bitmap has no pixels.
    platform::DeviceContext* GetDC() { return context; }

private:
    platform::DeviceContext* context = nullptr;
};

// A heap bitmap, created empty and sized by Resize (which clears it).
class Raster_MemBitmap : public Raster_Bitmap {
public:
    void Resize(int width, int height) { Allocate(width, height); }
};

void Raster_FillRect(Raster_Bitmap* bitmap, int x, int y, int width, int height, uint32_t colour,
                     float opacity, int mode);
// Both end points are drawn.
void Raster_Line(Raster_Bitmap* bitmap, int x1, int y1, int x2, int y2, uint32_t colour, float opacity,
                 int mode, bool antialiased);
void Raster_DashedLine(Raster_Bitmap* bitmap, int x1, int y1, int x2, int y2, int pixelsOn, int pixelsOff,
                       uint32_t colour, float opacity);
void Raster_FillTriangle(Raster_Bitmap* bitmap, int x1, int y1, int x2, int y2, int x3, int y3,
                         uint32_t colour, float opacity, int mode);
// Copies the source rectangle (null: the whole source) to (x, y); with Raster_ModeUseAlpha each source
// pixel's alpha scales the opacity.
void Raster_Blit(Raster_Bitmap* destination, const Raster_Bitmap* source, int x, int y,
                 const platform::Rect* sourceRect, float opacity, int mode);
void Raster_Clear(Raster_Bitmap* bitmap, uint32_t pixel);
// Decodes the module's resource of type "PNG" and the id; null when missing or not a PNG.
std::unique_ptr<Raster_MemBitmap> Raster_LoadPNGFromResource(platform::ModuleHandle module, int id);

class Raster_IFont {
public:
    virtual ~Raster_IFont() = default;
    virtual void SetTextColour(uint32_t colour) = 0;
    // Draws the UTF-8 text (length -1: up to its NUL) within the rectangle, top-aligned, left-aligned unless
    // centred or right-aligned, clipped to the rectangle unless Raster_TextNoClip; opaque unless
    // Raster_TextUseAlpha. With Raster_TextMeasure nothing is drawn. Answers {0, 0, text width, text height}.
    virtual platform::Rect DrawText(Raster_Bitmap* bitmap, const char* text, int length,
                                    const platform::Rect& rect, unsigned flags) = 0;
};

// A font made from a system font and drawn with the system's text drawing.
class Raster_CachedFont : public Raster_IFont {
public:
    Raster_CachedFont() = default;
    ~Raster_CachedFont() override;
    Raster_CachedFont(const Raster_CachedFont&) = delete;
    Raster_CachedFont& operator=(const Raster_CachedFont&) = delete;

    // With Raster_FontOwnsSystemFont the font deletes the system font when replaced or deleted.
    void SetFont(platform::FontHandle font, unsigned flags);
    void SetTextColour(uint32_t colour) override { textColour = colour; }
    platform::Rect DrawText(Raster_Bitmap* bitmap, const char* text, int length, const platform::Rect& rect,
                            unsigned flags) override;

private:
    void ReleaseFont();

    platform::FontHandle font = nullptr;
    unsigned fontFlags = 0;
    uint32_t textColour = 0xFF000000;
};
