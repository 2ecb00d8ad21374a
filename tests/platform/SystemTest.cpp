#include "TempFolder.h"

#include "platform/Headless.h"
#include "platform/Shell.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace platform::testing {
namespace {

TEST(System, KnownFoldersFollowTheHomeFolderAndAreEmptyWithoutIt) {
    const char* saved = std::getenv("HOME");
    const std::string home = saved ? saved : "";
    setenv("HOME", "/home/tester", 1);
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetKnownFolder(KnownFolder::Documents), "/home/tester/Documents");
    EXPECT_EQ(GetKnownFolder(KnownFolder::Desktop), "/home/tester/Desktop");
    EXPECT_EQ(GetKnownFolder(KnownFolder::LocalAppData), "/home/tester/.local/share");
    EXPECT_FALSE(GetKnownFolder(KnownFolder::CommonAppData).empty());
    unsetenv("HOME");
    EXPECT_EQ(GetKnownFolder(KnownFolder::Documents), "");
    if (saved)
        setenv("HOME", home.c_str(), 1);
}

TEST(System, ModuleFileNamesNameTheRunningProgram) {
    std::string executable;
    ASSERT_TRUE(GetModuleFileName(nullptr, executable));
    EXPECT_EQ(std::filesystem::path(executable).filename(), "platform_system_test");
    std::string module;
    ASSERT_TRUE(GetModuleFileName(ModuleOf(reinterpret_cast<const void*>(&CreateDirectory)), module));
    EXPECT_NE(module.find("platform_system_test"), std::string::npos);
}

TEST(System, CreateDirectoryMakesOneLevelOnce) {
    TempFolder folder;
    EXPECT_TRUE(CreateDirectory(folder.File("Corvane").c_str()));
    EXPECT_FALSE(CreateDirectory(folder.File("Corvane").c_str()));
    EXPECT_FALSE(CreateDirectory(folder.File("a/b").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "Corvane"));
}

TEST(Shell, ClipboardTextIsReadOnlyWhileOpen) {
    headless::Install();
    EXPECT_FALSE(ClipboardHasText());
    const std::u16string text = u"gain \u00e9";
    headless::SetClipboardText(&text);
    EXPECT_TRUE(ClipboardHasText());
    EXPECT_EQ(ClipboardText(), u"");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(ClipboardText(), text);
    CloseClipboard();
}

} // namespace
} // namespace platform::testing
