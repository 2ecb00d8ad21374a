#include "DisplayTestFixture.h"

#include "meter/display/RoundedRect.h"
#include "meter/display/TextDraw.h"
#include "meter/display/corvane_cairo_gui.h"
#include "meter/display/corvane_cairo_text.h"
#include "platform/EmbeddedFontFile.h"
#include "platform/Raster.h"
#include "platform/Resources.h"

#include <cairo.h>

#include <functional>

namespace {

// A control that runs the given drawing inside the shared protocol.
class ProbeControl : public IControl, public corvane_cairo_gui, public corvane_cairo_text {
public:
    ProbeControl(IEffectBase* plug, CairoSurfaceHolder* holder, const IRECT& rect,
                 std::function<void(ProbeControl&)> drawing)
        : IControl(plug, rect, -1, IBlend{}), corvane_cairo_gui(holder, rect), corvane_cairo_text(holder),
          drawing(std::move(drawing)) {}

    bool Draw(IGraphics* graphics) override {
        DrawScope scope(*this, graphics, mDrawRect);
        if (scope) {
            drawing(*this);
        }
        return true;
    }

    std::function<void(ProbeControl&)> drawing;
};

using CairoSurfaceTest = DisplayTest;

TEST_F(CairoSurfaceTest, SurfaceLiesOverTheBackBufferWithPaddedRows) {
    ASSERT_NE(holder.imageSurface, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(holder.imageSurface), 935);
    EXPECT_EQ(cairo_image_surface_get_height(holder.imageSurface), 575);
    EXPECT_EQ(cairo_image_surface_get_stride(holder.imageSurface), 3744);
    EXPECT_EQ(cairo_image_surface_get_data(holder.imageSurface),
              reinterpret_cast<unsigned char*>(editor->GetBackBuffer()->GetPixels()));
    // Painted in the background colour, but only the first 935 pixels of each 936-pixel row.
    EXPECT_TRUE(IsColour(0, 0, kBackgroundColour));
    EXPECT_TRUE(IsColour(934, 574, kBackgroundColour));
    const uint32_t* pixels = editor->GetBackBuffer()->GetPixels();
    EXPECT_EQ(pixels[935] & 0xFFFFFFu, 0u);
    EXPECT_EQ(pixels[574 * 936 + 935] & 0xFFFFFFu, 0u);
}

TEST_F(CairoSurfaceTest, BackgroundIsTheFirstControlAndPaintsTheEditor) {
    ASSERT_EQ(editor->GetNControls(), 1);
    IControl* background = editor->GetControl(0);
    EXPECT_EQ(background->GetDrawRECT(), (IRECT{0, 0, 935, 575}));
    EXPECT_EQ(background->ParamIdx(), -1);
    Raster_Clear(editor->GetBackBuffer(), 0xFF000000u);
    DrawAll();
    EXPECT_TRUE(IsColour(0, 0, kBackgroundColour));
    EXPECT_TRUE(IsColour(500, 300, kBackgroundColour));
    EXPECT_TRUE(IsColour(934, 574, kBackgroundColour));
}

// Whatever the host does around a resize, the surface follows the editor's new back buffer before the
// next control draws (the old pixels are gone; AddressSanitizer sees any write into them).
TEST_F(CairoSurfaceTest, SurfaceFollowsAReplacedBackBuffer) {
    auto* box = Attach(new RoundedRect(&plug, &holder, IRECT{1000, 600, 1100, 650}, kGreen, 0.0));
    editor->Resize(1200, 700);
    DrawAll();
    EXPECT_EQ(holder.width, 1200);
    EXPECT_EQ(holder.height, 700);
    EXPECT_EQ(cairo_image_surface_get_data(holder.imageSurface),
              reinterpret_cast<unsigned char*>(editor->GetBackBuffer()->GetPixels()));
    EXPECT_TRUE(IsColour(1199, 699, kBackgroundColour));
    EXPECT_TRUE(IsColour(1050, 625, kGreen));

    // A smaller buffer: a control outside it draws nothing and nothing is written out of bounds.
    editor->Resize(400, 300);
    box->Draw(editor);
    EXPECT_EQ(cairo_image_surface_get_width(holder.imageSurface), 400);
}

TEST_F(CairoSurfaceTest, NoClipOrErrorStateReachesTheNextControl) {
    // The first control tries to paint the whole editor and leaves a broken matrix behind.
    Attach(new ProbeControl(&plug, &holder, IRECT{100, 100, 150, 150}, [](ProbeControl& c) {
        cairo_set_source_rgb(c.context, 1, 1, 1);
        cairo_paint(c.context);
        cairo_scale(c.context, 0, 0);
    }));
    // The second paints its whole rectangle, which the first one's clip would hide.
    Attach(new ProbeControl(&plug, &holder, IRECT{300, 300, 350, 350}, [](ProbeControl& c) {
        cairo_set_source_rgb(c.context, 0, 1, 0);
        cairo_paint(c.context);
    }));
    DrawAll();
    EXPECT_EQ(Pixel(125, 125), 0xFFFFFFu);
    EXPECT_TRUE(IsColour(99, 99, kBackgroundColour));
    EXPECT_TRUE(IsColour(150, 150, kBackgroundColour));
    EXPECT_EQ(Pixel(325, 325), 0x00FF00u);
    EXPECT_TRUE(IsColour(351, 351, kBackgroundColour));
    EXPECT_EQ(cairo_status(holder.context), CAIRO_STATUS_SUCCESS);
}

TEST_F(CairoSurfaceTest, RoundedRectangles) {
    Attach(new RoundedRect(&plug, &holder, IRECT{100, 100, 200, 150}, kGreen, 0.0));
    Attach(new RoundedRect(&plug, &holder, IRECT{300, 100, 400, 150}, kGreen, 10.0));
    DrawAll();
    // Radius 0 is a plain rectangle, corners included.
    EXPECT_TRUE(IsColour(100, 100, kGreen));
    EXPECT_TRUE(IsColour(199, 149, kGreen));
    EXPECT_EQ(Ink({90, 90, 210, 160}), (IRECT{100, 100, 200, 150}));
    // Radius 10 leaves the corners out but fills the edges between them.
    EXPECT_TRUE(IsColour(300, 100, kBackgroundColour));
    EXPECT_TRUE(IsColour(399, 149, kBackgroundColour));
    EXPECT_TRUE(IsColour(350, 100, kGreen));
    EXPECT_TRUE(IsColour(300, 125, kGreen));
    EXPECT_TRUE(IsColour(301, 102, kBackgroundColour));

    cairo_new_path(holder.context);
    corvane_cairo_gui::RoundedRectanglePath(holder.context, 10, 20, 30, 40, 0);
    double x1, y1, x2, y2;
    cairo_path_extents(holder.context, &x1, &y1, &x2, &y2);
    EXPECT_DOUBLE_EQ(x1, 10);
    EXPECT_DOUBLE_EQ(y1, 20);
    EXPECT_DOUBLE_EQ(x2, 40);
    EXPECT_DOUBLE_EQ(y2, 60);
    cairo_new_path(holder.context);
}

// Places "H" with each pair of modes and compares its ink with where the mode puts it.
TEST_F(CairoSurfaceTest, DrawTextPlacesTheTextInItsRectangle) {
    const IRECT rect{100, 100, 300, 160};
    corvane_cairo_text text(&holder);
    for (int32_t h : {kTextLeft, kTextRight, kTextCentre}) {
        for (int32_t v : {kTextMiddle, kTextTop, kTextBottom}) {
            Raster_Clear(editor->GetBackBuffer(), kBackgroundColour.ToPixel());
            text.DrawText(holder.context, "H", 20.0, kWhite, rect, h, v);
            cairo_surface_flush(holder.imageSurface);
            const IRECT ink = Ink({0, 0, 400, 250});
            const cairo_text_extents_t& te = *text.textExtents;
            const cairo_font_extents_t& fe = *text.fontExtents;
            const double inkWidth = te.width;
            double left = rect.L + te.x_bearing;
            if (h == kTextRight) {
                left = rect.R - inkWidth;
            } else if (h == kTextCentre) {
                left = (rect.L + rect.R) / 2.0 - inkWidth / 2;
            }
            double baseline = rect.B - (rect.B - rect.T - fe.height) / 2 - fe.descent;
            if (v == kTextTop) {
                baseline = rect.T + fe.ascent;
            } else if (v == kTextBottom) {
                baseline = rect.B - fe.descent;
            }
            const double top = baseline + te.y_bearing;
            SCOPED_TRACE("modes " + std::to_string(h) + "/" + std::to_string(v));
            EXPECT_NEAR(ink.L, left, 1.0);
            EXPECT_NEAR(ink.R, left + inkWidth, 1.0);
            EXPECT_NEAR(ink.T, top, 1.0);
            EXPECT_NEAR(ink.B, baseline, 1.0);
        }
    }
    // Right mode with {100, 0, 200, 20}: the ink ends at x = 200.
    Raster_Clear(editor->GetBackBuffer(), kBackgroundColour.ToPixel());
    text.DrawText(holder.context, "Short Term", 16.0, kWhite, IRECT{100, 0, 200, 20}, kTextRight,
                  kTextMiddle);
    cairo_surface_flush(holder.imageSurface);
    EXPECT_NEAR(Ink({0, 0, 400, 40}).R, 200, 1);
}

TEST_F(CairoSurfaceTest, TextOpacityFollowsTheColoursAlpha) {
    corvane_cairo_text text(&holder);
    Raster_Clear(editor->GetBackBuffer(), 0xFF000000u);
    text.DrawText(holder.context, "IIII", 40.0, IARGB{255, 255, 255, 255}, IRECT{0, 0, 200, 60}, kTextLeft,
                  kTextMiddle);
    text.DrawText(holder.context, "IIII", 40.0, IARGB{128, 255, 255, 255}, IRECT{0, 100, 200, 160}, kTextLeft,
                  kTextMiddle);
    cairo_surface_flush(holder.imageSurface);
    uint32_t brightestOpaque = 0;
    uint32_t brightestHalf = 0;
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 200; ++x) {
            brightestOpaque = std::max(brightestOpaque, Pixel(x, y) & 0xFF);
            brightestHalf = std::max(brightestHalf, Pixel(x, y + 100) & 0xFF);
        }
    }
    EXPECT_EQ(brightestOpaque, 255u);
    EXPECT_NEAR(brightestHalf, 128, 2);
}

TEST_F(CairoSurfaceTest, WithoutAFontTextSetsTheColourAndDrawsNothing) {
    CairoSurfaceHolder noFont(&plug);
    corvane_cairo_text text(&noFont);
    Raster_Clear(editor->GetBackBuffer(), kBackgroundColour.ToPixel());
    text.DrawText(holder.context, "Integrated", 30.0, IARGB{255, 255, 0, 0}, IRECT{0, 0, 300, 60},
                  kTextCentre, kTextMiddle);
    cairo_surface_flush(holder.imageSurface);
    EXPECT_TRUE(Ink({0, 0, 400, 100}).IsEmpty());
    double r, g, b, a;
    ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(holder.context), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(g, 0.0);
    EXPECT_EQ(a, 1.0);
}

TEST_F(CairoSurfaceTest, MissingFontResourceLeavesShapesWithoutText) {
    Font().Unregister();
    EXPECT_NE(holder.LoadFont(), 0);
    EXPECT_FALSE(holder.fontLoaded);
    EXPECT_EQ(holder.CreateFontFace(), nullptr);
    Attach(new RoundedRect(&plug, &holder, IRECT{100, 100, 300, 160}, kGreen, 5.0));
    Attach(new TextDraw(&plug, &holder, "Integrated", 16.0, kWhite, IRECT{400, 100, 600, 160}, kTextMiddle));
    DrawAll();
    EXPECT_TRUE(IsColour(200, 130, kGreen));
    EXPECT_TRUE(Ink({400, 100, 600, 160}).IsEmpty());
}

// A resource that FreeType cannot read: LoadFont answers FreeType's own error code for it, keeps no face
// and releases the library it opened (the leak check sees a library left behind).
TEST_F(CairoSurfaceTest, UnreadableFontResourceReportsFreeTypesError) {
    static const char kOtherModule = 0;
    const auto module = reinterpret_cast<platform::ModuleHandle>(&kOtherModule);
    const uint8_t notAFont[64] = {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'};
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    const FT_Error expected = FT_New_Memory_Face(library, notAFont, sizeof notAFont, 0, &face);
    FT_Done_FreeType(library);
    ASSERT_NE(expected, 0);

    platform::RegisterResource(module, platform::kEmbeddedFontType, platform::kEmbeddedFontId, notAFont,
                               sizeof notAFont);
    holder.module = module;
    EXPECT_EQ(holder.LoadFont(), expected);
    platform::UnregisterResource(module, platform::kEmbeddedFontType, platform::kEmbeddedFontId);
    EXPECT_FALSE(holder.fontLoaded);
    EXPECT_EQ(holder.CreateFontFace(), nullptr);
}

// A reload closes the old face first; controls made earlier draw with the new face, and after a failed
// reload with none at all.
TEST_F(CairoSurfaceTest, ReloadingTheFontReachesEveryControl) {
    Attach(new TextDraw(&plug, &holder, "Settings:", 32.0, kWhite, IRECT{100, 100, 300, 160}, kTextMiddle));
    DrawAll();
    const IRECT first = Ink({100, 100, 300, 160});
    EXPECT_FALSE(first.IsEmpty());

    const FT_Face before = holder.fontFace;
    ASSERT_EQ(holder.LoadFont(), 0);
    EXPECT_NE(holder.fontFace, before);
    DrawAll();
    EXPECT_EQ(Ink({100, 100, 300, 160}), first);

    Font().Unregister();
    EXPECT_NE(holder.LoadFont(), 0);
    EXPECT_FALSE(holder.fontLoaded);
    DrawAll();
    EXPECT_TRUE(Ink({100, 100, 300, 160}).IsEmpty());
}

// A cairo font face made from the font keeps its FreeType face open after the holder has let go of it
// (AddressSanitizer checks the reads).
TEST_F(CairoSurfaceTest, FreeTypeFaceOutlivesTheCairoFontFacesMadeFromIt) {
    auto* holderOnHeap = new CairoSurfaceHolder(&plug);
    holderOnHeap->module = Font().Module();
    ASSERT_EQ(holderOnHeap->LoadFont(), 0);
    cairo_font_face_t* face = holderOnHeap->CreateFontFace();
    ASSERT_NE(face, nullptr);
    delete holderOnHeap;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 200, 50);
    cairo_t* context = cairo_create(surface);
    cairo_set_font_face(context, face);
    cairo_set_font_size(context, 24);
    cairo_text_extents_t extents;
    cairo_text_extents(context, "Loudness", &extents);
    EXPECT_GT(extents.width, 50.0);
    cairo_move_to(context, 0, 30);
    cairo_show_text(context, "Loudness");
    EXPECT_EQ(cairo_status(context), CAIRO_STATUS_SUCCESS);
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    cairo_font_face_destroy(face);
}

} // namespace
