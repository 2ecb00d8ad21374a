#include "framework/graphics/GuiScaleText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Switches LC_NUMERIC to a locale with a decimal comma, compiling one into a temporary folder when the
// system has none installed. Answers false when neither works.
bool UseDecimalCommaLocale() {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
        return true;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvane-locale-test";
    std::filesystem::create_directories(folder);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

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
    EXPECT_TRUE(std::isnan(ParseGuiScale("nan")));
}

TEST(GuiScaleText, IgnoresTheProcessLocale) {
    // A locale with a decimal comma must neither change the text written nor the value read.
    if (!UseDecimalCommaLocale()) {
        GTEST_SKIP() << "no locale with a decimal comma available";
    }
    ASSERT_EQ(std::localeconv()->decimal_point[0], ',');
    char text[128];
    ASSERT_TRUE(FormatGuiScale(1.25, text, sizeof text));
    EXPECT_STREQ(text, "1.250000000000000");
    EXPECT_EQ(ParseGuiScale("1.25"), 1.25);
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace
