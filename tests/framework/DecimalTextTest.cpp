/*
 * Tests ParseDecimal, which reads the leading number of a C string into a double and answers
 * whether it read one. Each case starts from a sentinel of 7.0, so a refused text can be seen to
 * leave the value untouched. The second test puts a comma-decimal locale on the thread and checks
 * that parsing still uses the dot.
 */
#include "framework/DecimalText.h"

#include <gtest/gtest.h>

#include "tests/TestLocale.h"

#include <clocale>

namespace {

TEST(DecimalText, ReadsTheLeadingNumberAndRefusesTextThatIsNone) {
    // Leading whitespace and one sign are accepted and trailing text is ignored, so "-45,5" stops
    // at the comma and reads -45. Doubled signs, a missing mantissa, nan, infinities and overflow
    // such as 1e999 are refused.
    const struct {
        const char* text;
        bool read;
        double value;
    } cases[] = {
        {"1.25", true, 1.25},    {"  2.5", true, 2.5},   {"\t\n-3", true, -3.0}, {"+3", true, 3.0},
        {"-0.75x", true, -0.75}, {".5", true, 0.5},      {"1e2", true, 100.0},   {"-45,5", true, -45.0},
        {"abc", false, 0.0},     {"", false, 0.0},       {"   ", false, 0.0},    {"--1", false, 0.0},
        {"+-1", false, 0.0},     {"-+1", false, 0.0},    {"nan", false, 0.0},    {"-inf", false, 0.0},
        {"1e999", false, 0.0},   {"-1e999", false, 0.0}, {"e5", false, 0.0},
    };
    for (const auto& c : cases) {
        double value = 7.0;
        EXPECT_EQ(ParseDecimal(c.text, value), c.read) << '"' << c.text << '"';
        EXPECT_EQ(value, c.read ? c.value : 7.0) << '"' << c.text << '"'; // refused text leaves the value
    }
    double value = 7.0;
    EXPECT_FALSE(ParseDecimal(nullptr, value));
    EXPECT_EQ(value, 7.0);
}

TEST(DecimalText, IgnoresTheProcessLocale) {
    CommaLocaleScope comma;
    if (!comma.Active()) {
        GTEST_SKIP() << "no locale with a decimal comma available";
    }
    // Confirms that the locale really is in effect; otherwise the checks below would prove
    // nothing.
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');
    double value = 0.0;
    ASSERT_TRUE(ParseDecimal("1.25", value));
    EXPECT_EQ(value, 1.25);
    ASSERT_TRUE(ParseDecimal("1,25", value));
    EXPECT_EQ(value, 1.0);
}

} // namespace
