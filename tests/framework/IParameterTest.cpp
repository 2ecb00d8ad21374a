/*
 * Tests IParameter: how each definition sets kind, range, step, shape and display precision, and
 * how values are set plainly or from a normalised 0-to-1 control value. Normalising goes through
 * the shape, holds values to the range and snaps integers to their step. Display texts replace the
 * number for chosen values and can be looked up by exact text. Formatting is also checked for
 * negation, overlong numbers and a decimal-comma locale.
 */
#include "framework/IParameter.h"
#include "tests/TestLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The buffer holds kDisplayTextSize characters, the size FormatDisplayText writes into; the result
// is returned as a std::string.
std::string DisplayText(const IParameter& parameter) {
    char out[IParameter::kDisplayTextSize];
    parameter.FormatDisplayText(out);
    return out;
}

TEST(IParameter, NewParameterIsEmpty) {
    IParameter parameter;
    EXPECT_EQ(parameter.Kind(), ParameterKind::None);
    EXPECT_EQ(parameter.Value(), 0.0);
    EXPECT_EQ(parameter.Minimum(), 0.0);
    EXPECT_EQ(parameter.Maximum(), 1.0);
    EXPECT_EQ(parameter.Step(), 1.0);
    EXPECT_EQ(parameter.Shape(), 1.0);
    EXPECT_STREQ(parameter.Name(), "");
    EXPECT_TRUE(parameter.Automatable());
    EXPECT_FALSE(parameter.NegateDisplay());
    EXPECT_EQ(parameter.DisplayTextCount(), 0);
}

TEST(IParameter, DefinitionsSetKindRangeAndPrecision) {
    IParameter zeroRange;
    zeroRange.DefineDouble("Zero", 0, 0, 0, 1);
    // A range of zero is widened to one step, so the maximum becomes 0 + 1.
    EXPECT_EQ(zeroRange.Maximum(), 1.0); // never narrower than one step
    EXPECT_EQ(zeroRange.Kind(), ParameterKind::Double);

    struct PrecisionCase {
        double step;
        int32_t precision;
    };
    // Precision is the count of decimals in the step: 0.25 gives 2 and 0.1 gives 1, whole steps
    // give 0, and 1e-7 gives 6, not 7.
    for (const PrecisionCase& c : {PrecisionCase{0.25, 2}, {0.1, 1}, {1, 0}, {1e-7, 6}, {5, 0}}) {
        IParameter parameter;
        parameter.DefineDouble("P", 0, 0, 10, c.step);
        EXPECT_EQ(parameter.DisplayPrecision(), c.precision) << c.step;
    }

    IParameter integer;
    integer.DefineInt("Gain", -14, -60, 30);
    EXPECT_EQ(integer.Kind(), ParameterKind::Int);
    EXPECT_EQ(integer.Value(), -14);
    EXPECT_EQ(integer.Default(), -14);

    IParameter enumeration;
    // Five values from 0 make the maximum 4; the default is 2.
    enumeration.DefineEnum("Mode", 2, 5);
    EXPECT_EQ(enumeration.Kind(), ParameterKind::Enum);
    EXPECT_EQ(enumeration.Maximum(), 4);

    // The first definition fixes the kind.
    enumeration.DefineDouble("Mode", 0, 0, 1, 0.5);
    EXPECT_EQ(enumeration.Kind(), ParameterKind::Enum);

    IParameter shaped;
    shaped.DefineDouble("S", 0, 0, 1, 0.01, "", "", 2);
    shaped.DefineDouble("S", 0, 0, 1, 0.01, "", "", 0); // shape 0 keeps the old shape
    EXPECT_EQ(shaped.Shape(), 2.0);
}

struct NormalizedCase {
    const char* what;
    ParameterKind kind; // Int or Double
    double minimum, maximum, step, shape;
    double normalized;
    double expected;
};

TEST(IParameter, SetFromNormalizedSnapsAndCaps) {
    // Integer values snap to the step and are held to the maximum: over [0, 10] a full control
    // with step 4 gives 10 and with step 3 gives 9. The control value is raised to the shape, so
    // 0.5 with shape 2 gives 0.25.
    const NormalizedCase cases[] = {
        {"int over [-60, 30]", ParameterKind::Int, -60, 30, 1, 1, 0.5, -15},
        {"int 0.51 snaps", ParameterKind::Int, -60, 30, 1, 1, 0.51, -14},
        {"step 4 beyond the maximum is capped", ParameterKind::Int, 0, 10, 4, 1, 1, 10},
        {"step 3", ParameterKind::Int, 0, 10, 3, 1, 1, 9},
        {"double never snaps", ParameterKind::Double, 0, 1, 1, 1, 0.3, 0.3},
        {"shape 2", ParameterKind::Double, 0, 1, 0.01, 2, 0.5, 0.25},
        {"above 1 is held at 1", ParameterKind::Double, 0, 1, 0.01, 1, 1.7, 1},
        {"below 0 is held at 0", ParameterKind::Double, -60, 30, 0.1, 0.5, -0.2, -60},
        {"infinity", ParameterKind::Int, -60, 30, 1, 1, std::numeric_limits<double>::infinity(), 30},
    };
    for (const NormalizedCase& c : cases) {
        IParameter parameter;
        // The first definition fixes the kind, so integer cases call DefineInt first and then
        // DefineDouble only to set step and shape.
        if (c.kind == ParameterKind::Int)
            parameter.DefineInt("P", 0, c.minimum, c.maximum);
        parameter.DefineDouble("P", 0, c.minimum, c.maximum, c.step, "", "", c.shape);
        EXPECT_DOUBLE_EQ(parameter.SetFromNormalized(c.normalized), c.expected) << c.what;
        EXPECT_DOUBLE_EQ(parameter.Value(), c.expected) << c.what;
    }
}

TEST(IParameter, NotANumberLeavesTheValue) {
    IParameter parameter;
    parameter.DefineDouble("P", 0.4, 0, 1, 0.01);
    // A NaN leaves the value at 0.4 through either path, and SetFromNormalized answers that kept
    // value.
    EXPECT_EQ(parameter.SetFromNormalized(std::nan("")), 0.4);
    parameter.Set(std::nan(""));
    EXPECT_EQ(parameter.Value(), 0.4);
}

TEST(IParameter, NormalizationInvertsTheShapeAndHoldsTheRange) {
    IParameter integer;
    integer.DefineInt("I", 0, -60, 30);
    integer.Set(-15);
    // Over [-60, 30], -15 sits halfway, 0.5, and values outside the range are held to 0 or 1.
    EXPECT_DOUBLE_EQ(integer.NormalizedValue(), 0.5);
    EXPECT_EQ(integer.NormalizeValue(100), 1.0);
    EXPECT_EQ(integer.NormalizeValue(-100), 0.0);

    IParameter shaped;
    shaped.DefineDouble("S", 0, 0, 1, 0.01, "", "", 2);
    shaped.Set(0.25);
    // Normalising undoes the shape: 0.25 with shape 2 gives back 0.5.
    EXPECT_DOUBLE_EQ(shaped.NormalizedValue(), 0.5);
}

// Set holds values to the range but does not snap, even for an integer parameter, so 0.37 stays
// 0.37.
TEST(IParameter, SetHoldsWithinTheRangeWithoutSnapping) {
    IParameter unit;
    unit.DefineDouble("U", 0.5, 0, 1, 0.1);
    unit.Set(-5);
    EXPECT_EQ(unit.Value(), 0.0);
    IParameter integer;
    integer.DefineInt("I", 0, 0, 1);
    integer.Set(0.37);
    EXPECT_EQ(integer.Value(), 0.37);
}

TEST(IParameter, DisplayTexts) {
    IParameter flag;
    flag.DefineBool("Flag", true);
    EXPECT_EQ(flag.Kind(), ParameterKind::Bool);
    // A Bool shows "on" or "off" and gives the host no unit label.
    EXPECT_EQ(DisplayText(flag), "on");
    EXPECT_STREQ(flag.HostUnitLabel(), "");
    flag.Set(0);
    EXPECT_EQ(DisplayText(flag), "off");

    IParameter integer;
    integer.DefineInt("I", 0, 0, 10);
    integer.Set(2.6);
    // 2.6 shows as "2" and -0.0 shows as "0" with no sign.
    EXPECT_EQ(DisplayText(integer), "2");
    integer.Set(-0.0);
    EXPECT_EQ(DisplayText(integer), "0");

    IParameter fraction;
    fraction.DefineDouble("F", 3.14159, 0, 10, 0.1, "dB");
    // A step of 0.1 gives one decimal, so 3.14159 shows as "3.1", and the unit label passes to the
    // host.
    EXPECT_EQ(DisplayText(fraction), "3.1");
    EXPECT_STREQ(fraction.HostUnitLabel(), "dB");

    // An empty display text falls back to the number and the unit label.
    IParameter partly;
    partly.DefineDouble("P", 1, 0, 5, 1, "s");
    partly.AddDisplayText(1, "");
    partly.AddDisplayText(2, "two");
    EXPECT_EQ(DisplayText(partly), "1");
    EXPECT_STREQ(partly.HostUnitLabel(), "s");
    partly.Set(2);
    EXPECT_EQ(DisplayText(partly), "two");
    // Once a non-empty display text shows, the host unit label is empty, since the text replaces
    // the number.
    EXPECT_STREQ(partly.HostUnitLabel(), "");

    // Longer texts are cut to the field.
    partly.AddDisplayText(3, std::string(50, 'x').c_str());
    // The text field holds 31 characters and a terminator.
    EXPECT_EQ(std::string(partly.DisplayTextAt(2)->text), std::string(31, 'x'));
}

TEST(IParameter, TextNamesTheValueOfTheFirstEqualDisplayText) {
    IParameter mode;
    mode.DefineEnum("Mode", 0, 4);
    mode.AddDisplayText(0, "Slow");
    mode.AddDisplayText(1, "Fast");
    // Lookup compares whole texts exactly, case and trailing spaces included. A text stored twice
    // names its first value, 1, not 3.
    mode.AddDisplayText(3, "Fast"); // a repeated text names its first value
    const std::string longText(40, 'x'), keptPart(31, 'x');
    mode.AddDisplayText(2, longText.c_str());
    const struct {
        const char* text;
        bool found;
        double value;
    } cases[] = {
        {"Slow", true, 0.0}, {"Fast", true, 1.0}, {"fast", false, 0.0}, {"Fast ", false, 0.0},
        {"", false, 0.0},    {"1", false, 0.0},   {keptPart.c_str(), true, 2.0},
    };
    for (const auto& c : cases) {
        double value = -1.0;
        EXPECT_EQ(mode.FindDisplayTextValue(c.text, value), c.found) << '"' << c.text << '"';
        // On a miss the value argument is left as it was.
        EXPECT_EQ(value, c.found ? c.value : -1.0) << '"' << c.text << '"';
    }
    double value = -1.0;
    EXPECT_FALSE(mode.FindDisplayTextValue(nullptr, value));
    // Only the 31 characters kept when the text was stored can match, so the full 40-character
    // text finds nothing.
    EXPECT_FALSE(mode.FindDisplayTextValue(longText.c_str(), value)); // the stored text was cut
}

TEST(IParameter, FormatDisplayTextForGeneralForm) {
    IParameter gain;
    // The range is [-60, 30] with step 0.5 and shape 1; the step gives one decimal.
    gain.DefineDouble("Gain", 0, -60, 30, 0.5, "", "", 1);
    gain.AddDisplayText(-60, "off");

    struct Case {
        const char* what;
        double value;
        bool normalized;
        bool useTexts;
        bool negate;
        const char* expected;
    };
    // Normalised inputs map through the range without snapping: 0.51 gives -14.1. A value above 1
    // is held to 30, and NaN lands on -60, so it shows the "off" text. Negation flips only the
    // shown sign.
    const Case cases[] = {
        {"plain with precision", 3.26, false, true, false, "3.3"},
        {"normalized, no snapping", 0.51, true, true, false, "-14.1"},
        {"display text used", -60, false, true, false, "off"},
        {"display text ignored", -60, false, false, false, "-60.0"},
        {"normalized maps to the text", 0, true, true, false, "off"},
        {"negated", 3.5, false, true, true, "-3.5"},
        {"negated normalized", 1, true, true, true, "-30.0"},
        {"host value above 1 held", 7, true, true, false, "30.0"},
        {"host value not a number", std::nan(""), true, true, false, "off"},
    };
    for (const Case& c : cases) {
        gain.SetNegateDisplay(c.negate);
        char out[IParameter::kDisplayTextSize];
        gain.FormatDisplayTextFor(c.value, c.normalized, out, c.useTexts);
        EXPECT_STREQ(out, c.expected) << c.what;
    }

    IParameter integer;
    integer.DefineInt("I", 0, -100, 100);
    integer.SetNegateDisplay(true);
    char out[IParameter::kDisplayTextSize];
    // 7.9 drops its fraction to 7 before the minus sign is added.
    integer.FormatDisplayTextFor(7.9, false, out, true);
    EXPECT_STREQ(out, "-7");
    integer.FormatDisplayTextFor(1e300, false, out, true); // beyond int: held, no overflow
    EXPECT_STREQ(out, "-2147483648");

    // A normalised value shows the step it snaps to, as SetFromNormalized takes it: -31 maps back to
    // -30.999999999999996 before the snap.
    IParameter offset;
    offset.DefineInt("Offset", 0, -60, 30);
    offset.FormatDisplayTextFor(offset.NormalizeValue(-31), true, out, true);
    EXPECT_STREQ(out, "-31");
}

// The buffer has 8 spare bytes filled with 'z'; only the field's kDisplayTextSize bytes may be
// written, so the byte just past it must still hold 'z'.
TEST(IParameter, HugeNumbersAreCutToTheTextSize) {
    IParameter parameter;
    parameter.DefineDouble("P", 0, -1e300, 1e300, 0.01);
    parameter.Set(1e300);
    char out[IParameter::kDisplayTextSize + 8];
    std::memset(out, 'z', sizeof out);
    parameter.FormatDisplayText(out);
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(IParameter::kDisplayTextSize - 1));
    EXPECT_EQ(out[IParameter::kDisplayTextSize], 'z');
}

TEST(IParameter, DisplayTextIgnoresTheProcessLocale) {
    IParameter parameter;
    parameter.DefineDouble("P", 3.14159, 0, 10, 0.01);
    // CommaLocaleScope switches the process to a decimal-comma locale for this scope; the text
    // must still use a dot.
    CommaLocaleScope comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma available";
    EXPECT_EQ(DisplayText(parameter), "3.14");
}

} // namespace
