/*
 * Defines the meter's parameters on a recording plug and compares each one with a hand-written row
 * giving its name, kind, default and range. The row count must equal kMeterParameterCount, so a
 * parameter added without a row fails the size assertion before any row is checked.
 */
#include "meter/display/MeterParameters.h"
#include "../../framework/graphics/EditorTestDoubles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The value field serves as both the expected current value and the expected default.
struct ParameterRow {
    MeterParameter index;
    const char* name;
    ParameterKind kind;
    double value, minimum, maximum;
};

constexpr ParameterKind kBool = ParameterKind::Bool;
constexpr ParameterKind kInt = ParameterKind::Int;
constexpr ParameterKind kEnum = ParameterKind::Enum;

// Each row is looked up by its own index, so the order here only eases reading.
const ParameterRow kRows[] = {
    {kParamOffset, "Offset", kInt, 0, -60, 30},
    {kParamSplit, "Split", kInt, -23, -70, 30},
    {kParamZoom, "Zoom", kInt, 60, 10, 70},
    {kParamWindowSize, "Window Size", kInt, 1, 1, 44},
    {kParamShortTermLogger, "Short Term - Logger", kBool, 1, 0, 1},
    {kParamMomentaryLogger, "Momentary - Logger", kBool, 1, 0, 1},
    {kParamTruePeakLogger, "True Peak - Logger", kBool, 1, 0, 1},
    {kParamTruePeakThreshold, "True Peak Threshold", kInt, -1, -20, 0},
    {kParamTrackingLogger, "Tracking - Logger", kBool, 1, 0, 1},
    {kParamIntegratedLogger, "Integrated - Logger", kBool, 1, 0, 1},
    {kParamHistoryMode, "History Mode", kEnum, 1, 0, 3},
    {kParamAutoReset, "Auto Reset - Transport", kBool, 1, 0, 1},
    {kParamPause, "Pause - Transport", kBool, 0, 0, 1},
    {kParamChannelConfiguration, "Channel Configuration", kEnum, 1, 0, 4},
    {kParamSettings, "Settings", kBool, 0, 0, 1},
    {kParamLoudnessStandard, "Loudness Standard", kEnum, 1, 0, 6},
    {kParamRelativeScale, "Relative Scale", kBool, 0, 0, 1},
};

TEST(MeterParameters, TableDefinesEveryParameterAtItsDefaultAndNoneAutomatable) {
    RecordingPlug plug(ApiKind::Vst3, kMeterParameterCount);
    DefineMeterParameters(plug);
    ASSERT_EQ(std::size(kRows), static_cast<size_t>(kMeterParameterCount));
    for (const ParameterRow& row : kRows) {
        // Labels any failure below with the row's name.
        SCOPED_TRACE(row.name);
        const IParameter* parameter = plug.ParameterAt(row.index);
        EXPECT_EQ(std::string(parameter->Name()), row.name);
        EXPECT_EQ(parameter->Kind(), row.kind);
        // Freshly defined parameters are expected to sit at their defaults.
        EXPECT_EQ(parameter->Value(), row.value);
        EXPECT_EQ(parameter->Default(), row.value);
        EXPECT_EQ(parameter->Minimum(), row.minimum);
        EXPECT_EQ(parameter->Maximum(), row.maximum);
        EXPECT_EQ(parameter->Step(), 1.0);
        EXPECT_FALSE(parameter->Automatable());
        // Bool parameters carry two display texts; int and enum ones carry none.
        EXPECT_EQ(parameter->DisplayTextCount(), row.kind == kBool ? 2 : 0);
    }
}

} // namespace
