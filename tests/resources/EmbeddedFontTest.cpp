#include "meter/display/CairoSurfaceHolder.h"
#include "platform/Resources.h"
#include "platform/System.h"

#include <gtest/gtest.h>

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

TEST(EmbeddedFont, IsNotFoundInAnotherModule) {
    CairoSurfaceHolder holder(nullptr);
    holder.module = platform::ModuleOf(reinterpret_cast<const void*>(&std::printf));
    EXPECT_NE(holder.LoadFont(), 0);
    EXPECT_FALSE(holder.fontLoaded);
}

} // namespace
