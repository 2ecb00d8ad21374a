/*
 * Looks up an embedded resource in the module that contains FindResource and checks all 17 of its
 * bytes, including the NUL and the control bytes, then checks that a wrong id, a wrong type or a
 * null module finds nothing.
 */
#include "platform/Resources.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Resources, EmbeddedFileIsFoundByTypeAndIdInItsModule) {
    const platform::ModuleHandle module =
        platform::ModuleOf(reinterpret_cast<const void*>(&platform::FindResource));
    platform::ResourceData data;
    ASSERT_TRUE(platform::FindResource(module, "256", 102, data));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.bytes), data.size),
              std::string("hello resource\0\1\2", 17));
    EXPECT_FALSE(platform::FindResource(module, "256", 103, data));
    EXPECT_FALSE(platform::FindResource(module, "PNG", 102, data));
    EXPECT_FALSE(platform::FindResource(nullptr, "256", 102, data));
}

} // namespace
