/*
 * Checks the text form of the GUI scale. FormatGuiScale writes 15 fixed decimals and reports
 * whether the text fit the buffer. ParseGuiScale reads a leading number the way the C runtime's
 * decimal conversion does and gives 0 when there is none. Neither function depends on the process
 * locale.
 */
#include "framework/graphics/GuiScaleText.h"

#include <gtest/gtest.h>

#include "tests/TestLocale.h"

#include <clocale>
#include <cmath>
#include <cstring>

namespace {

TEST(GuiScaleText, WritesFifteenDecimals) {
    char text[128];
    ASSERT_TRUE(FormatGuiScale(1.0, text, sizeof text));
    EXPECT_STREQ(text, "1.000000000000000");
    ASSERT_TRUE(FormatGuiScale(1.5, text, sizeof text));
    EXPECT_STREQ(text, "1.500000000000000");
    ASSERT_TRUE(FormatGuiScale(-1.0, text, sizeof text));
    EXPECT_STREQ(text, "-1.000000000000000");
}

TEST(GuiScaleText, TextThatDoesNotFitIsNotWritten) {
    char text[128];
    // The buffer is filled with 'x' first, so the empty-string check shows that a failed format
    // leaves an empty string rather than the old contents.
    std::memset(text, 'x', sizeof text);
    EXPECT_FALSE(FormatGuiScale(1e300, text, sizeof text)); // 301 digits and 15 decimals
    EXPECT_STREQ(text, "");
    char small[17];
    EXPECT_FALSE(FormatGuiScale(1.0, small, sizeof small)); // 17 characters need 18 bytes with the NUL
    char exact[18];
    EXPECT_TRUE(FormatGuiScale(1.0, exact, sizeof exact));
}

TEST(GuiScaleText, ReadsLikeTheRuntimeDecimalConversion) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.250000000000000", 1.25},
        {"  2.5", 2.5},
        {"+3", 3.0},
        {"-1.0", -1.0},
        {"1.5abc", 1.5},
        {"abc", 0.0},
        {"", 0.0},
        {"--1", 0.0},
        {"+-1", 0.0},
        {".5", 0.5},
        {"1e2", 100.0},
        {"  -0.75x", -0.75},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseGuiScale(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(ParseGuiScale(nullptr), 0.0);
    // strtod accepts "nan", but ParseGuiScale gives 0 for it, as it does for a null pointer.
    EXPECT_EQ(ParseGuiScale("nan"), 0.0);
}

TEST(GuiScaleText, IgnoresTheProcessLocale) {
    // A host that sets a locale with a decimal comma must neither change the text written nor the value read.
    CommaLocaleScope comma;
    // Without a comma locale on the machine the test has nothing to show and is skipped.
    if (!comma.Active()) {
        GTEST_SKIP() << "no locale with a decimal comma available";
    }
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');
    char text[128];
    ASSERT_TRUE(FormatGuiScale(1.25, text, sizeof text));
    EXPECT_STREQ(text, "1.250000000000000");
    EXPECT_EQ(ParseGuiScale("1.25"), 1.25);
}

} // namespace
