// Frees cairo's and fontconfig's process-wide font caches when the tests end, so that the leak checker sees
// only memory that the code under test lost.

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class FontCacheCleanup : public ::testing::Environment {
public:
    void TearDown() override {
        cairo_debug_reset_static_data();
        FcFini();
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new FontCacheCleanup);

} // namespace
