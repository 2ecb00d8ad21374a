/*
 * Tests known-folder lookup through HOME, the XDG variables and the user-dirs file; module file
 * names; one-level directory creation; and the headless clipboard's open and close rule.
 * ScopedEnvironment saves the named variables when it is made and, when it is destroyed, restores
 * or unsets each one, so a test may change the process environment freely. The XDG test rewrites
 * user-dirs.dirs in a temporary home for each case and reads the Documents folder back.
 */
#include "TempFolder.h"

#include "platform/Headless.h"
#include "platform/Shell.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {
namespace {

// Sets environment variables for one test and restores them afterwards.
class ScopedEnvironment {
public:
    // A variable that was unset is saved as nullopt, so the destructor unsets it instead of
    // setting it to an empty value.
    ScopedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Copying is deleted, because two copies would each restore the environment when destroyed.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(System, KnownFoldersFollowTheHomeFolderAndAreEmptyWithoutIt) {
    ScopedEnvironment environment{"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    setenv("HOME", "/home/tester", 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetKnownFolder(KnownFolder::Documents), "/home/tester/Documents");
    EXPECT_EQ(GetKnownFolder(KnownFolder::Desktop), "/home/tester/Desktop");
    EXPECT_EQ(GetKnownFolder(KnownFolder::LocalAppData), "/home/tester/.local/share");
    // Only non-emptiness is checked, since the expectations do not derive this folder from HOME.
    EXPECT_FALSE(GetKnownFolder(KnownFolder::CommonAppData).empty());
    unsetenv("HOME");
    // Without HOME, the Documents folder is an empty string rather than a relative path.
    EXPECT_EQ(GetKnownFolder(KnownFolder::Documents), "");
}

TEST(System, DocumentsIsTheXdgDocumentsDirectoryWhenTheUserDirsFileNamesOne) {
    ScopedEnvironment environment{"HOME", "XDG_CONFIG_HOME"};
    TempFolder home;
    const std::filesystem::path config = home.path / ".config";
    std::filesystem::create_directories(config);
    setenv("HOME", home.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The path contains a space, so the quoted value must be taken whole.
    const std::string absolute = (home.path / "abs docs").string();
    // Each line is written after a desktop line. A quoted XDG_DOCUMENTS_DIR value that begins with
    // $HOME/ or is an absolute path is taken, with the surrounding spaces and trailing slash
    // dropped. A commented, unquoted or relative value, $HOMEfoo, or another key falls back to
    // $HOME/Documents.
    const struct {
        const char* line;
        std::filesystem::path documents;
    } cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", home.path / "Dokumente"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/Papers/\"  ", home.path / "Papers"},
        {nullptr, home.path / "abs docs"},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"", home.path / "Documents"},
        {"XDG_DOCUMENTS_DIR=relative/path", home.path / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"relative\"", home.path / "Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOMEfoo/x\"", home.path / "Documents"},
        {"XDG_MUSIC_DIR=\"$HOME/Music\"", home.path / "Documents"},
    };
    for (const auto& c : cases) {
        // A null line stands for the absolute-path case, which is built here because the temporary
        // path is only known at run time.
        const std::string line = c.line ? c.line : "XDG_DOCUMENTS_DIR=\"" + absolute + "\"";
        // Writing the whole file replaces the previous case's contents; the temporary stream
        // closes at the end of the statement, before the lookup reads the file.
        std::ofstream(config / "user-dirs.dirs") << "# written by a test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                 << line << "\n";
        EXPECT_EQ(GetKnownFolder(KnownFolder::Documents), c.documents.string()) << line;
    }

    // Without XDG_CONFIG_HOME the configuration is looked for under ~/.config.
    unsetenv("XDG_CONFIG_HOME");
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
    // HOME is still set, so ~/.config is the same folder that the file lives in.
    EXPECT_EQ(GetKnownFolder(KnownFolder::Documents), (home.path / "Dokumente").string());

    // Without a home folder only an absolute directory can be named.
    unsetenv("HOME");
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The file still names $HOME/Dokumente, which cannot be expanded without HOME.
    EXPECT_EQ(GetKnownFolder(KnownFolder::Documents), "");
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << absolute << "\"\n";
    EXPECT_EQ(GetKnownFolder(KnownFolder::Documents), absolute);
}

TEST(System, ModuleFileNamesNameTheRunningProgram) {
    std::string executable;
    ASSERT_TRUE(GetModuleFileName(nullptr, executable));
    EXPECT_EQ(std::filesystem::path(executable).filename(), "platform_system_test");
    std::string module;
    // The module that contains CreateDirectory is linked into this binary, so its file name
    // contains the program's name.
    ASSERT_TRUE(GetModuleFileName(ModuleOf(reinterpret_cast<const void*>(&CreateDirectory)), module));
    EXPECT_NE(module.find("platform_system_test"), std::string::npos);
}

TEST(System, CreateDirectoryMakesOneLevelOnce) {
    TempFolder folder;
    EXPECT_TRUE(CreateDirectory(folder.File("Corvane").c_str()));
    EXPECT_FALSE(CreateDirectory(folder.File("Corvane").c_str()));
    // The parent a does not exist, and no intermediate folders are made, so this fails.
    EXPECT_FALSE(CreateDirectory(folder.File("a/b").c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "Corvane"));
}

TEST(Shell, ClipboardTextIsReadOnlyWhileOpen) {
    headless::Install();
    EXPECT_FALSE(ClipboardHasText());
    const std::u16string text = u"gain \u00e9";
    headless::SetClipboardText(&text);
    EXPECT_TRUE(ClipboardHasText());
    // Reading before OpenClipboard gives empty text, even though text is present.
    EXPECT_EQ(ClipboardText(), u"");
    ASSERT_TRUE(OpenClipboard(nullptr));
    // A second open while the clipboard is already open fails.
    EXPECT_FALSE(OpenClipboard(nullptr));
    EXPECT_EQ(ClipboardText(), text);
    CloseClipboard();
}

} // namespace
} // namespace platform::testing
