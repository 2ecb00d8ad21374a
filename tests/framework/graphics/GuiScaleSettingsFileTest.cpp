/*
 * Checks the settings file that keeps the GUI scale under the home's Documents folder, in
 * Corvane/Corvane Loudness Meter, as a guiscale key in a [gui] section. A ResizableEditor reads
 * the file when it is built and writes scale 1 when no stored value is usable.
 * GuiScaleSettingsFile is also driven directly through Locate, Read and Write. Read gives -1 when
 * there is no value, and Write keeps the other keys and sections.
 */
#include "framework/graphics/GuiScaleSettingsFile.h"

#include "framework/graphics/IEffectGUIResize.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class GuiScaleSettings : public ::testing::Test {
protected:
    TemporaryHome home;
};

TEST_F(GuiScaleSettings, FirstInstanceCreatesTheFileWithScaleOne) {
    ASSERT_FALSE(std::filesystem::exists(home.Documents() / "Corvane"));
    ResizableEditor e;
    EXPECT_TRUE(std::filesystem::is_directory(home.Documents() / "Corvane"));
    EXPECT_TRUE(std::filesystem::is_directory(home.Documents() / "Corvane" / "Corvane Loudness Meter"));
    EXPECT_EQ(std::filesystem::path(e.resize->SettingsPath()), home.SettingsFile());
    EXPECT_EQ(home.ReadSettings(), "[gui]\nguiscale=1.000000000000000\n");
    EXPECT_EQ(e.resize->GUIScale(), 1.0);
}

// A stored scale is taken and left as written, with the section and key matched regardless of
// case. A negative value or a missing key is replaced by 1 and written back. A 0 or an unreadable
// value also gives scale 1, but the file is left unchanged.
TEST_F(GuiScaleSettings, ConstructionTakesAStoredScaleAndReplacesANegativeOne) {
    const struct {
        const char* file;
        double scale;
        const char* after;
    } cases[] = {
        {"[gui]\nguiscale=1.25\n", 1.25, "[gui]\nguiscale=1.25\n"},
        {"[gui]\nguiscale=-3\n", 1.0, "[gui]\nguiscale=1.000000000000000\n"},
        {"[gui]\nother=1\n", 1.0, "[gui]\nother=1\nguiscale=1.000000000000000\n"},
        {"[GUI]\nGuiScale=2.5\n", 2.5, "[GUI]\nGuiScale=2.5\n"},
        {"[gui]\nguiscale=0\n", 1.0, "[gui]\nguiscale=0\n"},
        {"[gui]\nguiscale=garbage\n", 1.0, "[gui]\nguiscale=garbage\n"},
    };
    for (const auto& c : cases) {
        home.WriteSettings(c.file);
        ResizableEditor e;
        EXPECT_EQ(e.resize->GUIScale(), c.scale) << c.file;
        EXPECT_EQ(home.ReadSettings(), c.after) << c.file;
    }
}

TEST_F(GuiScaleSettings, WritingKeepsOtherKeysAndSections) {
    home.WriteSettings("; comment\n[window]\nx=3\n[gui]\nguiscale=1.0\ntheme=dark\n[end]\nlast=1\n");
    GuiScaleSettingsFile file;
    file.Locate(home.Documents().c_str(), "Corvane", "Corvane Loudness Meter");
    EXPECT_EQ(file.Read(), 1.0);
    file.Write(1.5);
    EXPECT_EQ(home.ReadSettings(),
              "; comment\n[window]\nx=3\n[gui]\nguiscale=1.500000000000000\ntheme=dark\n[end]\nlast=1\n");
    EXPECT_EQ(file.Read(), 1.5);
}

TEST_F(GuiScaleSettings, AMissingFileSectionOrKeyReadsAsNoScale) {
    GuiScaleSettingsFile file;
    file.Locate(home.Documents().c_str(), "Corvane", "Corvane Loudness Meter");
    EXPECT_EQ(file.Read(), -1.0);
    home.WriteSettings("[other]\nguiscale=2\n");
    EXPECT_EQ(file.Read(), -1.0);
    home.WriteSettings("[gui]\nscale=2\n");
    EXPECT_EQ(file.Read(), -1.0);
}

TEST_F(GuiScaleSettings, AnOverlongValueIsCutToTheReadBuffer) {
    home.WriteSettings("[gui]\nguiscale=" + std::string(1000, '7') + "\n");
    GuiScaleSettingsFile file;
    file.Locate(home.Documents().c_str(), "Corvane", "Corvane Loudness Meter");
    // The read buffer keeps one byte for the terminating NUL, so 1000 sevens are read as
    // kReadBufferSize - 1 of them.
    EXPECT_EQ(file.Read(), std::stod(std::string(GuiScaleSettingsFile::kReadBufferSize - 1, '7')));
}

TEST_F(GuiScaleSettings, WithoutADocumentsFolderThereIsNoFile) {
    // With HOME unset no settings path is found. The scale stays 1 and reads give -1, and neither
    // a write nor a drag creates the file at the root or in the working directory.
    unsetenv("HOME");
    ResizableEditor e;
    EXPECT_STREQ(e.resize->SettingsPath(), "");
    EXPECT_EQ(e.resize->GUIScale(), 1.0);
    EXPECT_EQ(e.resize->ReadGUIScale(), -1.0);
    e.resize->WriteGUIScale(2.0);
    e.Drag(1200, 800);
    EXPECT_EQ(e.resize->ReadGUIScale(), -1.0);
    EXPECT_FALSE(std::filesystem::exists("/Corvane/Corvane Loudness Meter/Settings.ini"));
    EXPECT_FALSE(std::filesystem::exists("Corvane/Corvane Loudness Meter/Settings.ini"));
}

// A write whose text does not fit fails without touching what the last successful write left.
TEST_F(GuiScaleSettings, WriteThatCannotFitLeavesTheFileAlone) {
    GuiScaleSettingsFile file;
    file.Locate(home.Documents().c_str(), "Corvane", "Corvane Loudness Meter");
    file.Write(1.0);
    file.Write(1e300); // far more than the 128 characters of the buffer
    EXPECT_EQ(home.ReadSettings(), "[gui]\nguiscale=1.000000000000000\n");
}

} // namespace
