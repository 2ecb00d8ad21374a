// A module with the meter is loaded, draws, is destroyed and unloaded; then cairo drops its static data.
// Cairo's font caches keep the font face until then and close it through a callback into the module, so the
// module must stay mapped (it is linked with -z nodelete).
#include "platform/Headless.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(MeterModule, UnloadingAfterDrawingLeavesNoCallbackIntoTheModule) {
    platform::headless::Install();
    TemporaryHome home;
    void* module = dlopen(CORVANE_METER_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto create = reinterpret_cast<void* (*)()>(dlsym(module, "CorvaneMeterCreate"));
    auto draw = reinterpret_cast<void (*)(void*)>(dlsym(module, "CorvaneMeterDraw"));
    auto destroy = reinterpret_cast<void (*)(void*)>(dlsym(module, "CorvaneMeterDestroy"));
    ASSERT_TRUE(create && draw && destroy);
    void* meter = create();
    draw(meter);
    destroy(meter);
    EXPECT_EQ(dlclose(module), 0);
    // Runs the font face's close callback now, if cairo still held the face.
    cairo_debug_reset_static_data();
}

} // namespace
