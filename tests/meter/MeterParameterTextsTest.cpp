// Both deliverables, loaded through their binary interfaces: the text a host is given for every integer value
// of each of the meter's parameters, through the normalised value the host makes of it, is the text of the
// value the parameter takes from that normalised value.

#include "tests/framework/vst2/TestHost.h"
#include "tests/framework/vst3/HostObjects.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SteppedParameter {
    int32_t index;
    int32_t minimum;
    int32_t maximum;
    bool isSwitch; // shows "off" and "on"
};

constexpr SteppedParameter kParameters[] = {
    {0, -60, 30, false}, // Offset
    {1, -70, 30, false}, // Split
    {2, 10, 70, false},  // Zoom
    {3, 1, 44, false},   // Window Size
    {4, 0, 1, true},     // Short Term - Logger
    {5, 0, 1, true},     // Momentary - Logger
    {6, 0, 1, true},     // True Peak - Logger
    {7, -20, 0, false},  // True Peak Threshold
    {8, 0, 1, true},     // Tracking - Logger
    {9, 0, 1, true},     // Integrated - Logger
    {10, 0, 3, false},   // History Mode
    {11, 0, 1, true},    // Auto Reset - Transport
    {12, 0, 1, true},    // Pause - Transport
    {13, 0, 4, false},   // Channel Configuration
    {14, 0, 1, true},    // Settings
    {15, 0, 6, false},   // Loudness Standard
    {16, 0, 1, true},    // Relative Scale
};
constexpr int32_t kZoom = 2;

std::string Expected(const SteppedParameter& p, int32_t value) {
    return p.isSwitch ? (value != 0 ? "on" : "off") : std::to_string(value);
}

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text; ++text)
        out += static_cast<char>(*text);
    return out;
}

TEST(MeterParameterTexts, Vst3TextOfEveryIntegerValueIsTheValueItTakes) {
    host::Module module(CORVANE_METER_BUNDLE);
    ASSERT_TRUE(module.entered) << module.error;
    host::PluginFactory* factory = module.getFactory();
    ASSERT_NE(factory, nullptr);
    void* out = nullptr;
    ASSERT_EQ(factory->createInstance(host::kMeterClass.bytes, host::kComponent.bytes, &out), host::kOk);
    auto* component = static_cast<host::Component*>(out);
    host::Application application;
    ASSERT_EQ(component->initialize(&application), host::kOk);
    ASSERT_EQ(component->queryInterface(host::kEditController.bytes, &out), host::kOk);
    auto* controller = static_cast<host::EditController*>(out);

    int values = 0;
    for (const SteppedParameter& p : kParameters) {
        const auto id = static_cast<uint32_t>(p.index);
        for (int32_t v = p.minimum; v <= p.maximum; ++v, ++values) {
            SCOPED_TRACE(testing::Message() << "parameter " << p.index << ", value " << v);
            const double normalized = controller->plainParamToNormalized(id, v);
            char16_t text[128] = {};
            ASSERT_EQ(controller->getParamStringByValue(id, normalized, text), host::kOk);
            EXPECT_EQ(Narrow(text), Expected(p, v));
            // The parameter takes the value the text shows.
            ASSERT_EQ(controller->setParamNormalized(id, normalized), host::kOk);
            EXPECT_DOUBLE_EQ(controller->getParamNormalized(id), normalized);
        }
    }
    EXPECT_EQ(values, 352);

    controller->terminate();
    controller->release();
    component->terminate();
    EXPECT_EQ(component->release(), 0u);
}

// Both of the VST2 library's texts: of the value a normalised value would give (the vendor-specific call 7),
// and of the value the parameter took from it.
TEST(MeterParameterTexts, Vst2TextOfEveryIntegerValueIsTheValueItTakes) {
    testhost::Library library(CORVANE_VST2_TEST_LIBRARY);
    ASSERT_TRUE(library.Loaded()) << dlerror();
    testhost::Host host(library);
    ASSERT_NE(host.effect, nullptr);
    host.OpenAndResume();
    // With the smallest Zoom no Offset is moved by the Zoom's coupling.
    host.SetParameter(kZoom, 0.0f);

    int values = 0;
    for (const SteppedParameter& p : kParameters) {
        for (int32_t v = p.minimum; v <= p.maximum; ++v, ++values) {
            SCOPED_TRACE(testing::Message() << "parameter " << p.index << ", value " << v);
            // A host's normalised values are floats.
            const float normalized =
                static_cast<float>(v - p.minimum) / static_cast<float>(p.maximum - p.minimum);
            char text[512] = {};
            EXPECT_EQ(host.Dispatch(testhost::kVendorSpecific, 7, p.index, text, normalized), 0xBEEF);
            EXPECT_EQ(std::string(text), Expected(p, v));
            host.SetParameter(p.index, normalized);
            EXPECT_EQ(host.Text(testhost::kGetParamDisplay, p.index), Expected(p, v));
        }
    }
    EXPECT_EQ(values, 352);
}

} // namespace
