/*
 * Checks the editor's platform services through the headless platform: popup menus built into
 * system menus and mapped back from a chosen ID, message boxes, the main-window lookup, user and
 * module folders, opening addresses, clipboard text, cursor hiding, PNG resources, and the file
 * and colour dialogs. Several services give null, false or an empty string when no window is open,
 * so most tests call Open first. Responders set through headless answer in the user's place and
 * record what the editor asked for.
 */
#include "EditorWindowFixture.h"

#include "platform/Dialogs.h"
#include "platform/Menu.h"
#include "platform/Shell.h"
#include "platform/System.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace platform;

namespace {

using WindowServices = EditorWindowFixture;

// Mono, Stereo and a submenu "More" with Left and Right.
struct ChannelMenu {
    // Submenu pointers refer to this object's own members, so a ChannelMenu must not be copied or
    // moved while a built menu uses it.
    IMenu top;
    IMenu more;
    ChannelMenu() {
        top.AddItem("Mono");
        top.AddItem("Stereo", IMenuItem::kChecked);
        top.AddItem("More")->submenu = &more;
        more.AddItem("Left", IMenuItem::kGreyed);
        more.AddItem("Right", IMenuItem::kDisabled);
    }
};

TEST(PopupMenuIds, SubmenuIdsFollowAllOfTheirParentsIds) {
    ChannelMenu menu;
    IMenu deeper;
    deeper.AddItem("Deep");
    menu.more.AddItem("Deeper")->submenu = &deeper;
    menu.top.AddItem("Last");
    int32_t nextId = 0;
    // Each menu numbers all its own items before its submenus: top gets 0 to 3, more gets 4 to 6,
    // and deeper's item gets 7, so nextId ends at 8.
    MenuHandle system = IGraphicsWin::BuildMenu(menu.top, nextId);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(nextId, 8);
    const std::vector<MenuEntry>& entries = MenuEntries(system);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].id, 0);
    EXPECT_EQ(entries[1].flags, unsigned{MenuItemChecked});
    EXPECT_EQ(entries[3].id, 3);
    ASSERT_EQ(entries[2].kind, MenuEntry::Kind::Submenu);
    const std::vector<MenuEntry>& more = *entries[2].submenu;
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[0].id, 4);
    EXPECT_EQ(more[0].flags, unsigned{MenuItemGreyed});
    EXPECT_EQ(more[1].id, 5);
    EXPECT_EQ(more[1].flags, unsigned{MenuItemDisabled});
    EXPECT_EQ((*more[2].submenu)[0].id, 7);
    DestroyMenu(system);

    struct Case {
        int32_t id;
        IMenu* menu;
        int32_t index;
    };
    // FindMenuItem returns the menu holding an ID and sets index to the item's place there; 8 was
    // never given, so it returns nullptr.
    const Case cases[] = {{0, &menu.top, 0},  {3, &menu.top, 3}, {4, &menu.more, 0},
                          {5, &menu.more, 1}, {7, &deeper, 0},   {8, nullptr, -1}};
    for (const Case& c : cases) {
        int32_t index = -1;
        EXPECT_EQ(IGraphicsWin::FindMenuItem(menu.top, c.id, index), c.menu) << c.id;
        if (c.menu) {
            EXPECT_EQ(index, c.index) << c.id;
        }
    }
}

TEST(PopupMenuIds, PrefixesNumberItemsWithoutCuttingTheNumber) {
    struct Case {
        int32_t style;
        int32_t item; // 0-based
        const char* shown;
    };
    // prefixStyle is how many digits the 1-based number is zero-padded to, with 0 meaning no
    // prefix; a wider number is kept whole, so style 1 shows item 9 as "10: ".
    for (const Case c : {Case{0, 9, "Item"}, Case{1, 0, "1: Item"}, Case{1, 9, "10: Item"},
                         Case{2, 2, "03: Item"}, Case{3, 9, "010: Item"}}) {
        IMenu menu;
        menu.prefixStyle = c.style;
        for (int i = 0; i < 10; ++i)
            menu.AddItem("Item");
        int32_t nextId = 0;
        MenuHandle system = IGraphicsWin::BuildMenu(menu, nextId);
        EXPECT_EQ(MenuEntries(system)[static_cast<size_t>(c.item)].text, c.shown);
        DestroyMenu(system);
    }
}

TEST_F(WindowServices, PopupMenuReturnsTheMenuHoldingTheChoice) {
    WindowHandle window = Open();
    ChannelMenu menu;
    Point shownAt;
    headless::SetMenuResponder([&](const std::vector<MenuEntry>&, Point screen) {
        shownAt = screen;
        // Without Deeper and Last, Right has ID 4 and is index 1 of more, so only more gets a
        // chosenItem.
        return 4; // Right
    });
    IRECT rect{100, 50, 180, 70};
    EXPECT_EQ(editor->ShowPopupMenu(menu.top, &rect), &menu.more);
    EXPECT_EQ(menu.more.chosenItem, 1);
    EXPECT_EQ(menu.top.chosenItem, -1);
    EXPECT_EQ(shownAt, ClientToScreen(window, Point{100, 70})); // the rectangle's left-bottom corner
    // The whole editor is repainted after the menu.
    Rect update;
    ASSERT_TRUE(GetUpdateRect(window, &update));
    EXPECT_EQ(update, (Rect{0, 0, 935, 575}));
}

TEST_F(WindowServices, DismissedPopupOrNoWindowGivesNull) {
    ChannelMenu menu;
    IRECT rect{0, 0, 10, 10};
    EXPECT_EQ(editor->ShowPopupMenu(menu.top, &rect), nullptr); // no window to own it
    Open();
    // A -1 answer is a dismissal: no menu keeps a choice, and the mouse state is reset, with no
    // capture and x at -1.
    headless::SetMenuResponder([](const std::vector<MenuEntry>&, Point) { return -1; });
    EXPECT_EQ(editor->ShowPopupMenu(menu.top, &rect), nullptr);
    EXPECT_EQ(menu.top.chosenItem, -1);
    EXPECT_EQ(menu.more.chosenItem, -1);
    EXPECT_EQ(editor->GetMouseCapture(), -1);
    EXPECT_EQ(editor->GetMouseX(), -1);
}

TEST_F(WindowServices, MessageBoxIsOwnedByTheTopLevelWindowEvenAfterClosing) {
    // The editor's parent is a child of host, yet the box is owned by host, the top-level window,
    // which FindMainWindow still gives after the editor closes.
    WindowHandle parent =
        CreateChildWindow("Host", "", StyleChild | StyleVisible, 0, 0, 900, 600, host, nullptr, nullptr);
    ASSERT_NE(editor->OpenWindow(parent), nullptr);
    headless::SetMessageBoxAnswer(AnswerYes);
    EXPECT_EQ(editor->ShowMessageBox("Save layout?", "Live edit", MessageBoxYesNo), AnswerYes);
    editor->CloseWindow();
    EXPECT_EQ(editor->FindMainWindow(), host); // cached
    ASSERT_EQ(headless::MessageBoxCalls().size(), 1u);
    EXPECT_EQ(headless::MessageBoxCalls()[0].owner, host);
    EXPECT_EQ(headless::MessageBoxCalls()[0].type, MessageBoxYesNo);
}

TEST_F(WindowServices, MainWindowIsFoundAgainByItsClassOnceTheCachedOneIsGone) {
    Open();
    EXPECT_EQ(editor->FindMainWindow(), host);
    editor->CloseWindow();
    // Once the cached window is destroyed, a new top-level window of the same class is found by
    // searching again.
    DestroyWindow(host);
    host = CreateChildWindow("Host", "host", StyleVisible, 0, 0, 100, 100, nullptr, nullptr, nullptr);
    EXPECT_EQ(editor->FindMainWindow(), host);
}

TEST_F(WindowServices, FoldersComeFromTheSystem) {
    // HOME and XDG_CONFIG_HOME are saved here and restored before the host-folder checks, so later
    // tests see them unchanged.
    const char* saved = std::getenv("HOME");
    const std::string home = saved ? saved : "";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string config = savedConfig ? savedConfig : "";
    setenv("HOME", "/home/meter", 1);
    unsetenv("XDG_CONFIG_HOME");
    GrowableString path;
    editor->GetDocumentsFolder(path);
    EXPECT_STREQ(path.Get(), "/home/meter/Documents");
    {
        // The user's XDG documents directory comes first.
        std::string folder = (std::filesystem::temp_directory_path() / "corvane-config-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, and the $HOME in the user-dirs file is expanded
        // with the HOME set above.
        ASSERT_NE(mkdtemp(folder.data()), nullptr);
        std::ofstream(folder + "/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n";
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        editor->GetDocumentsFolder(path);
        EXPECT_STREQ(path.Get(), "/home/meter/Dokumente");
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(folder);
    }
    editor->GetDesktopFolder(path);
    EXPECT_STREQ(path.Get(), "/home/meter/Desktop");
    editor->GetUserAppDataFolder(path);
    EXPECT_STREQ(path.Get(), GetKnownFolder(KnownFolder::LocalAppData).c_str());
    // A folder longer than a path may be is not given.
    setenv("HOME", ("/" + std::string(300, 'x')).c_str(), 1);
    editor->GetDocumentsFolder(path);
    EXPECT_STREQ(path.Get(), "");
    unsetenv("HOME");
    editor->GetDocumentsFolder(path);
    EXPECT_STREQ(path.Get(), "");
    if (saved)
        setenv("HOME", home.c_str(), 1);
    if (savedConfig)
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    editor->GetHostFolder(path);
    const std::string host = path.Get();
    // The host folder ends in a slash, so the test binary's name can be appended directly.
    ASSERT_FALSE(host.empty());
    EXPECT_EQ(host.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(host + "editor_window_test"));
    // With the module set to this test binary, the plugin folder is the same as the host folder. A
    // local object's address is not a module, so it gives an empty folder.
    editor->SetModule(ModuleOf(reinterpret_cast<const void*>(&GetModuleFolder)));
    editor->GetPluginFolder(path);
    EXPECT_STREQ(path.Get(), host.c_str());
    GetModuleFolder(reinterpret_cast<ModuleHandle>(&path), path); // not a module
    EXPECT_STREQ(path.Get(), "");
}

TEST_F(WindowServices, OpenUrlAcceptsOnlyWebAndMailAddresses) {
    struct Case {
        const char* url;
        const char* confirm;
        int answer;
        bool network;
        bool opened;
    };
    // Only http or https, in any letter case, and mailto are opened. A confirm text makes the
    // editor ask first, and it opens only on AnswerYes; when offline, nothing opens.
    const Case cases[] = {
        {"https://corvane.example/manual", nullptr, 0, true, true},
        {"HTTP://corvane.example", nullptr, 0, true, true},
        {"mailto:support@corvane.example", nullptr, 0, true, true},
        {"file:///etc/passwd", nullptr, 0, true, false},
        {"C:\\Windows\\system32\\calc.exe", nullptr, 0, true, false},
        {"javascript:alert(1)", nullptr, 0, true, false},
        {"no scheme at all", nullptr, 0, true, false},
        {"https://corvane.example", "Open the manual?", AnswerYes, true, true},
        {"https://corvane.example", "Open the manual?", AnswerNo, true, false},
        {"https://corvane.example", nullptr, 0, false, false},
    };
    Open();
    for (const Case& c : cases) {
        // Install is called for each case so that the opened-address and message-box records hold
        // only this case's calls.
        headless::Install();
        headless::SetNetworkConnected(c.network);
        headless::SetMessageBoxAnswer(c.answer);
        EXPECT_EQ(editor->OpenURL(c.url, "Corvane", c.confirm, "Could not open"), c.opened) << c.url;
        EXPECT_EQ(headless::OpenedAddresses().size(), c.opened ? 1u : 0u) << c.url;
        // The error text shows whenever nothing was opened, except after the user said no.
        const bool error = !c.opened && !(c.confirm && c.answer != AnswerYes);
        const auto& boxes = headless::MessageBoxCalls();
        // For AnswerNo, confirm is set and the answer is not yes, so no error is expected. When
        // offline, confirm is null, so the last box must carry the error text.
        EXPECT_EQ(!boxes.empty() && boxes.back().text == "Could not open", error) << c.url;
    }
    headless::Install();
    // A null address fails without showing any message box.
    EXPECT_FALSE(editor->OpenURL(nullptr, "", nullptr, nullptr));
    EXPECT_TRUE(headless::MessageBoxCalls().empty());
}

TEST_F(WindowServices, ClipboardTextArrivesAsUtf8) {
    GrowableString text("old");
    // An empty clipboard returns false and also clears "old".
    EXPECT_FALSE(editor->GetClipboardText(text));
    EXPECT_STREQ(text.Get(), "");
    const std::u16string clip = u"-3.5 dB \u00b5 \U0001F50A";
    // The UTF-16 text includes a character above U+FFFF, held as a surrogate pair, so the
    // conversion must join the pair.
    headless::SetClipboardText(&clip);
    EXPECT_TRUE(editor->GetClipboardText(text));
    EXPECT_STREQ(text.Get(), "-3.5 dB \xC2\xB5 \xF0\x9F\x94\x8A");
    // The clipboard was closed again.
    EXPECT_TRUE(OpenClipboard(nullptr));
    CloseClipboard();
}

TEST_F(WindowServices, HiddenCursorComesBackWhereItWas) {
    WindowHandle window = Open();
    headless::MoveMouse(window, 40, 30);
    const Point where = GetCursorPosition();
    // Hiding saves (40, 30). The second hide at (400, 300) keeps that position, and showing moves
    // the pointer back there. A further show leaves the cursor visible.
    editor->HideMouseCursor();
    EXPECT_FALSE(headless::IsCursorShown());
    headless::MoveMouse(window, 400, 300);
    editor->HideMouseCursor(); // once only: the first position is kept
    editor->ShowMouseCursor();
    EXPECT_TRUE(headless::IsCursorShown());
    EXPECT_EQ(GetCursorPosition(), where);
    editor->ShowMouseCursor();
    EXPECT_TRUE(headless::IsCursorShown());
}

TEST_F(WindowServices, PngResourcesLoadOnlyForPngNames) {
    // Resource 7 of this binary loads for names ending in ".png" in any letter case. Other
    // endings, a bare "png", an empty name, null and the absent resource 8 all give nullptr.
    editor->SetModule(ModuleOf(reinterpret_cast<const void*>(&GetModuleFolder)));
    for (const char* name : {"knob.png", "KNOB.PNG", "a.b.Png"})
        EXPECT_NE(editor->LoadPNGResource(7, name), nullptr) << name;
    for (const char* name : {"knob.bmp", "png", "knob.png.txt", ""})
        EXPECT_EQ(editor->LoadPNGResource(7, name), nullptr) << name;
    EXPECT_EQ(editor->LoadPNGResource(7, nullptr), nullptr);
    EXPECT_EQ(editor->LoadPNGResource(8, "missing.png"), nullptr);
}

TEST_F(WindowServices, FileDialogBuildsItsFilterAndReportsTheChoice) {
    GrowableString file("levels");
    GrowableString folder;
    // With no window there is no dialog, and file is cleared.
    editor->ShowFileDialog(file, 1, folder, "txt csv");
    EXPECT_STREQ(file.Get(), ""); // no window
    Open();
    const char* saved = std::getenv("HOME");
    const std::string home = saved ? saved : "";
    setenv("HOME", "/home/meter", 1);
    FileDialogRequest seen;
    headless::SetFileDialogResponder([&](FileDialogRequest& request) {
        seen = request;
        request.file = "/data/logs/levels.csv";
        return true;
    });
    file.Set("levels");
    // Repeated spaces are skipped, and the first extension becomes the default. Type 1 is a save
    // dialog, and an empty folder starts at the Desktop under HOME.
    editor->ShowFileDialog(file, 1, folder, "txt  csv");
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.filter, "*.txt;*.csv");
    EXPECT_EQ(seen.defaultExtension, "txt");
    EXPECT_EQ(seen.folder, "/home/meter/Desktop");
    EXPECT_EQ(seen.file, "levels");
    EXPECT_STREQ(file.Get(), "/data/logs/levels.csv");
    // folder becomes the chosen file's directory with its trailing slash, and the next dialog
    // starts there.
    EXPECT_STREQ(folder.Get(), "/data/logs/");
    if (saved)
        setenv("HOME", home.c_str(), 1);

    headless::SetFileDialogResponder([&](FileDialogRequest& request) {
        seen = request;
        return false;
    });
    // Type 0 opens an open dialog, and cancelling it clears file.
    editor->ShowFileDialog(file, 0, folder, "csv");
    EXPECT_FALSE(seen.save);
    EXPECT_EQ(seen.folder, "/data/logs/");
    EXPECT_STREQ(file.Get(), ""); // cancelled
}

TEST_F(WindowServices, ColourDialogChangesOnlyRedGreenAndBlue) {
    IARGB colour{128, 10, 20, 30};
    // With no window, the call gives false.
    EXPECT_FALSE(editor->ShowColorDialog(colour, "Bar"));
    Open();
    uint32_t* customSeen = nullptr;
    headless::SetColourDialogResponder([&](ColourDialogRequest& request) {
        // The request puts red in the low byte: R 10, G 20, B 30 give 0x001E140A. The answer
        // 0x00030201 returns R 1, G 2, B 3, and alpha 128 is kept.
        EXPECT_EQ(request.colour, 0x001E140Au);
        EXPECT_EQ(request.title, "Bar");
        customSeen = request.customColours;
        customSeen[3] = 0x123456;
        request.colour = 0x00030201;
        return true;
    });
    EXPECT_TRUE(editor->ShowColorDialog(colour, "Bar"));
    EXPECT_EQ(colour, (IARGB{128, 1, 2, 3}));
    // The custom colours stay with the editor.
    headless::SetColourDialogResponder([&](ColourDialogRequest& request) {
        // The same array comes back holding the first responder's entry, with the other slots
        // still zero, and a cancel leaves colour as it was.
        EXPECT_EQ(request.customColours, customSeen);
        EXPECT_EQ(request.customColours[3], 0x123456u);
        EXPECT_EQ(request.customColours[0], 0u);
        return false;
    });
    EXPECT_FALSE(editor->ShowColorDialog(colour, "Bar"));
    EXPECT_EQ(colour, (IARGB{128, 1, 2, 3}));
}

} // namespace
