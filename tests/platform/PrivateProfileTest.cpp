/*
 * Tests of the platform's GetPrivateProfileString and WritePrivateProfileString over INI files in
 * a TempFolder. Reading is checked for case-blind names, trimmed spaces, quoted values, the
 * default and cutting to the buffer. Writing is checked for replacing, adding and deleting keys
 * while every other line stays as it was, for line ends, for links and for leaving no temporary
 * file, and for failing without touching the old file. The last test holds that only a regular
 * file within kMaxProfileFileBytes counts as a settings file.
 */
#include "TempFolder.h"
#include "tests/TestLocale.h"

#include "platform/PrivateProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::testing {
namespace {

// Binary mode, so "\r\n" reaches the file exactly as given.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The buffer is filled with 'X' and is one byte longer than the size passed, so a missing
// terminator or a write past size would show in the result; the returned length must match the
// string. Missing keys give "-1.0".
std::string Read(const char* section, const char* key, const std::string& path, size_t size = 128) {
    std::vector<char> buffer(size + 1, 'X');
    const size_t length = GetPrivateProfileString(section, key, "-1.0", buffer.data(), size, path.c_str());
    EXPECT_EQ(length, std::string(buffer.data()).size());
    return buffer.data();
}

TEST(PrivateProfile, ReadingMatchesNamesWithoutCaseAndFallsBackToTheDefault) {
    TempFolder folder;
    const std::string path = folder.File("Settings.ini");
    WriteFile(path,
              "; comment\n[other]\nguiscale=9\n[ GUI ]\n  GuiScale = 1.500000000000000 \nname=\"quoted\"\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // The "[ GUI ]" header and "  GuiScale = 1.5... " line show that spaces around names and
    // values are trimmed; the quotes around "quoted" are removed.
    const Case cases[] = {
        {"gui", "guiscale", "1.500000000000000"},
        {"GUI", "GUISCALE", "1.500000000000000"},
        {"other", "guiscale", "9"},
        {"gui", "name", "quoted"},
        {"gui", "missing", "-1.0"},
        {"missing", "guiscale", "-1.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.section, c.key, path), c.expected) << c.section << "/" << c.key;
    // A file that does not exist gives the default.
    EXPECT_EQ(Read("gui", "guiscale", folder.File("absent.ini")), "-1.0");
}

TEST(PrivateProfile, NamesMatchWhateverTheHostsLocale) {
    TurkishLocaleScope turkish;
    if (!turkish.Active())
        GTEST_SKIP() << "no Turkish locale";
    TempFolder folder;
    const std::string path = folder.File("Settings.ini");
    WriteFile(path, "[GUI]\nGUISCALE=2\n");
    EXPECT_EQ(Read("gui", "guiscale", path), "2");
    ASSERT_TRUE(WritePrivateProfileString("gui", "guiscale", "3", path.c_str()));
    // The write changes only the value and keeps the file's own spelling of section and key.
    EXPECT_EQ(ReadFile(path), "[GUI]\nGUISCALE=3\n");
}

TEST(PrivateProfile, ReadingCutsToTheBuffer) {
    TempFolder folder;
    const std::string path = folder.File("Settings.ini");
    WriteFile(path, "[gui]\nguiscale=1.000000000000000\n");
    // Size 5 leaves room for four characters and the terminator.
    EXPECT_EQ(Read("gui", "guiscale", path, 5), "1.00");
    char none = 'X';
    // With size 0 nothing is written, not even a terminator, and the length is 0.
    EXPECT_EQ(GetPrivateProfileString("gui", "guiscale", "", &none, 0, path.c_str()), 0u);
    EXPECT_EQ(none, 'X');
}

TEST(PrivateProfile, WritingKeepsEveryOtherLine) {
    TempFolder folder;
    const std::string path = folder.File("Settings.ini");
    WriteFile(path, "; kept\n[first]\na=1\n\n[GUI]\nGuiScale=2\nother=x\n[last]\nz=26\n");
    // The existing key keeps its spelling GuiScale; only the value changes.
    ASSERT_TRUE(WritePrivateProfileString("gui", "guiscale", "1.250000000000000", path.c_str()));
    EXPECT_EQ(ReadFile(path),
              "; kept\n[first]\na=1\n\n[GUI]\nGuiScale=1.250000000000000\nother=x\n[last]\nz=26\n");
    // A new key in an existing section goes after that section's last key, ahead of the blank
    // line.
    ASSERT_TRUE(WritePrivateProfileString("first", "b", "2", path.c_str()));
    EXPECT_EQ(ReadFile(path),
              "; kept\n[first]\na=1\nb=2\n\n[GUI]\nGuiScale=1.250000000000000\nother=x\n[last]\nz=26\n");
    // A null value deletes the key; a new section is added at the end after a blank line.
    ASSERT_TRUE(WritePrivateProfileString("gui", "other", nullptr, path.c_str()));
    ASSERT_TRUE(WritePrivateProfileString("new", "k", "v", path.c_str()));
    EXPECT_EQ(ReadFile(path),
              "; kept\n[first]\na=1\nb=2\n\n[GUI]\nGuiScale=1.250000000000000\n[last]\nz=26\n\n[new]\nk=v\n");
}

TEST(PrivateProfile, WritingCreatesTheFileAndKeepsWindowsLineEnds) {
    TempFolder folder;
    const std::string path = folder.File("Settings.ini");
    ASSERT_TRUE(WritePrivateProfileString("gui", "guiscale", "1.000000000000000", path.c_str()));
    EXPECT_EQ(ReadFile(path), "[gui]\nguiscale=1.000000000000000\n");
    WriteFile(path, "[gui]\r\nguiscale=3\r\n");
    // A file that already uses CRLF keeps CRLF on the rewritten line.
    ASSERT_TRUE(WritePrivateProfileString("gui", "guiscale", "4", path.c_str()));
    EXPECT_EQ(ReadFile(path), "[gui]\r\nguiscale=4\r\n");
    // Nothing of the temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path), {}), 1);
}

// A settings file that the user keeps elsewhere behind a link is written where it lies, and the link stays.
TEST(PrivateProfile, WritingThroughALinkKeepsTheLink) {
    TempFolder folder;
    std::filesystem::create_directory(folder.File("kept"));
    const std::string target = folder.File("kept/Settings.ini");
    const std::string link = folder.File("Settings.ini");
    WriteFile(target, "[gui]\nguiscale=2\nother=x\n");
    std::filesystem::create_symlink(target, link);
    // The write goes to the target; only the target remains in "kept", so no temporary file is
    // left beside it.
    ASSERT_TRUE(WritePrivateProfileString("gui", "guiscale", "3", link.c_str()));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFile(target), "[gui]\nguiscale=3\nother=x\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.File("kept")), {}), 1);
}

TEST(PrivateProfile, FailedWriteLeavesTheOldFileAndReportsFailure) {
    TempFolder folder;
    // A folder that does not exist makes the write fail.
    EXPECT_FALSE(
        WritePrivateProfileString("gui", "guiscale", "1", folder.File("missing/Settings.ini").c_str()));
    const std::string path = folder.File("Settings.ini");
    WriteFile(path, "[gui]\nguiscale=2\n");
    // The temporary file cannot be made: a folder has its name.
    std::filesystem::create_directory(path + ".tmp" + std::to_string(getpid()));
    // The temporary name is the path plus ".tmp" and the process id, so a folder of that name
    // blocks it and the old file must stay whole.
    EXPECT_FALSE(WritePrivateProfileString("gui", "guiscale", "3", path.c_str()));
    EXPECT_EQ(ReadFile(path), "[gui]\nguiscale=2\n");
}

// Only a regular file up to the bound is a settings file. Anything else reads as no file without blocking or
// growing memory, and a write leaves it as it was: a FIFO (whose open would wait for a writer), a link to a
// device that never ends, a file past the bound and a folder.
TEST(PrivateProfile, WhatIsNoSettingsFileReadsAsNoneAndIsNotReplaced) {
    TempFolder folder;
    const std::string settings = "[gui]\nguiscale=2\n";
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::function<bool(const std::string&)> unchanged;
    };
    // Makes a check that the file still has the given size.
    const auto sizeIs = [](uintmax_t size) {
        return [size](const std::string& path) { return std::filesystem::file_size(path) == size; };
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         [](const std::string& path) { return std::filesystem::is_fifo(path); }},
        {"link to /dev/zero",
         [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         [](const std::string& path) { return std::filesystem::read_symlink(path) == "/dev/zero"; }},
        {"file past the bound",
         [&](const std::string& path) {
             // The settings padded with ';' to one byte past the bound.
             WriteFile(path, settings + std::string(kMaxProfileFileBytes + 1 - settings.size(), ';'));
         },
         sizeIs(kMaxProfileFileBytes + 1)},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); },
         [](const std::string& path) { return std::filesystem::is_directory(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file name from its index in cases.
        const std::string path = folder.File(("Settings " + std::to_string(&c - cases) + ".ini").c_str());
        c.make(path);
        // Each kind reads as the default, refuses a write and stays as it was.
        EXPECT_EQ(Read("gui", "guiscale", path), "-1.0");
        EXPECT_FALSE(WritePrivateProfileString("gui", "guiscale", "3", path.c_str()));
        EXPECT_TRUE(c.unchanged(path));
    }
    // A file of just the bound is read.
    const std::string path = folder.File("Settings.ini");
    // Padded to exactly the bound, the file is still read.
    WriteFile(path, settings + std::string(kMaxProfileFileBytes - settings.size(), ';'));
    EXPECT_EQ(Read("gui", "guiscale", path), "2");
}

} // namespace
} // namespace platform::testing
