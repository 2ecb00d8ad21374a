#include "meter/display/CairoSurfaceHolder.h"
#include "platform/EmbeddedFontFile.h"
#include "platform/Resources.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cairo-ft.h>
#include FT_ERRORS_H

#include <cstdio>

namespace {

const int kSomethingInThisModule = 0;

TEST(EmbeddedFont, IsATrueTypeFileInTheModule) {
    const platform::ModuleHandle module = platform::ModuleOf(&kSomethingInThisModule);
    platform::ResourceData font;
    ASSERT_TRUE(platform::FindResource(module, "256", 102, font));
    ASSERT_GT(font.size, 100000u);
    // TrueType files begin with the version 1.0 tag.
    EXPECT_EQ(font.bytes[0], 0x00);
    EXPECT_EQ(font.bytes[1], 0x01);
    EXPECT_EQ(font.bytes[2], 0x00);
    EXPECT_EQ(font.bytes[3], 0x00);

    CairoSurfaceHolder holder(nullptr);
    holder.module = module;
    ASSERT_EQ(holder.LoadFont(), 0);
    EXPECT_TRUE(holder.fontLoaded);
    EXPECT_STREQ(holder.fontFace->family_name, "Lato");
    EXPECT_STREQ(holder.fontFace->style_name, "Regular");
}

// The one opener that the editor's controls and the X11 backend's own windows share.
TEST(EmbeddedFont, OpensAsACairoFaceThatKeepsItsFreeTypeFaceOpen) {
    platform::OpenedFontFile file;
    ASSERT_EQ(platform::OpenEmbeddedFont(platform::ModuleOf(&kSomethingInThisModule), file), 0);
    ASSERT_NE(file.face, nullptr);
    EXPECT_EQ(cairo_font_face_status(file.face), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_font_face_get_type(file.face), CAIRO_FONT_TYPE_FT);
    ASSERT_NE(file.freeTypeFace, nullptr);
    EXPECT_STREQ(file.freeTypeFace->family_name, "Lato");
    EXPECT_NE(file.library, nullptr);
    // A second holder of the face keeps it usable after the first lets go; the last one closes it (the leak
    // check sees a FreeType face or library left open).
    cairo_font_face_t* other = cairo_font_face_reference(file.face);
    cairo_font_face_destroy(file.face);
    EXPECT_STREQ(file.freeTypeFace->style_name, "Regular");
    cairo_font_face_destroy(other);

    platform::OpenedFontFile missing;
    missing.face = other; // stale, must be cleared
    EXPECT_EQ(
        platform::OpenEmbeddedFont(platform::ModuleOf(reinterpret_cast<const void*>(&std::printf)), missing),
        FT_Err_Cannot_Open_Resource);
    EXPECT_EQ(missing.face, nullptr);
    EXPECT_EQ(missing.freeTypeFace, nullptr);
    EXPECT_EQ(missing.library, nullptr);
}

TEST(EmbeddedFont, IsNotFoundInAnotherModule) {
    CairoSurfaceHolder holder(nullptr);
    holder.module = platform::ModuleOf(reinterpret_cast<const void*>(&std::printf));
    EXPECT_NE(holder.LoadFont(), 0);
    EXPECT_FALSE(holder.fontLoaded);
}

} // namespace
