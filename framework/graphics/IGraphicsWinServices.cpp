// The system services of the editor window: popup menus, message boxes, folders, dialogs, addresses, the
// clipboard, the cursor and bitmap resources.

#include "framework/graphics/IGraphicsWin.h"

#include "platform/Dialogs.h"
#include "platform/Menu.h"
#include "platform/Raster.h"
#include "platform/Shell.h"
#include "platform/System.h"

#include <cctype>
#include <cstring>
#include <string>

using namespace platform;

namespace {

// Longest path a folder query gives.
constexpr size_t kMaxPath = 256;
// ShowFileDialog gives up, returning an empty file name, when the joined filter reaches this
// length.
constexpr size_t kFilterSize = 256;
// The default extension keeps at most one character fewer than this, 15 characters.
constexpr size_t kDefaultExtensionSize = 16;

// An empty query result and an over-long path both give "".
void SetFolder(GrowableString& path, const std::string& folder) {
    path.Set(folder.size() <= kMaxPath ? folder.c_str() : "");
}

// Lengths are compared first, so the loop only walks strings of equal length. Each character is
// cast to unsigned char before tolower, which is undefined for negative values other than EOF.
bool EqualsIgnoringCase(const std::string& a, const char* b) {
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Only web pages and mail addresses are handed to the shell.
bool IsOpenableAddress(const char* url) {
    const char* colon = std::strchr(url, ':');
    if (!colon)
        return false;
    const std::string scheme(url, colon);
    return EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https") ||
           EqualsIgnoringCase(scheme, "mailto");
}

// The range of the code point picks 1 to 4 bytes. For example, U+00E9 is below 0x800 and gives
// 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9. ToUtf8 never passes more than 0x10FFFF.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text) {
    std::string out;
    // A high surrogate joins with a low surrogate that follows it. Any other surrogate stands
    // alone.
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // For example, 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i
            // skips the low half.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = 0xFFFD;
        }
        AppendUtf8(out, code);
    }
    return out;
}

// This mirrors BuildMenu's numbering. Each menu claims a block of NItems ids at nextBase before
// any of its submenus is walked. For example, a root of 3 items whose item 1 has 2 subitems takes
// ids 0–2, and the submenu takes 3–4. Id 4 then yields the submenu with index 1.
IMenu* FindMenuItemFrom(IMenu& menu, int32_t id, int32_t& nextBase, int32_t& index) {
    const int32_t base = nextBase;
    nextBase += menu.NItems();
    // The menu's own block is checked before descending, so a submenu never claims an id of its
    // parent.
    if (id >= base && id < base + menu.NItems()) {
        index = id - base;
        return &menu;
    }
    for (int32_t i = 0; i < menu.NItems(); ++i) {
        IMenuItem* item = menu.GetItem(i);
        // As in BuildMenu, a separator is skipped even when it carries a submenu.
        if (item->submenu && !(item->flags & IMenuItem::kSeparator))
            if (IMenu* found = FindMenuItemFrom(*item->submenu, id, nextBase, index))
                return found;
    }
    return nullptr;
}

} // namespace

void GetModuleFolder(ModuleHandle module, GrowableString& folder) {
    std::string path;
    // The result keeps the trailing separator. For example, a name with its last separator at
    // index 5 yields its first six characters.
    const size_t separator = GetModuleFileName(module, path) ? path.rfind(kPathSeparator) : std::string::npos;
    if (separator == std::string::npos || separator + 1 == path.size()) {
        folder.Set("");
        return;
    }
    folder.Set(path.substr(0, separator + 1).c_str());
}

MenuHandle IGraphicsWin::BuildMenu(IMenu& menu, int32_t& nextId) {
    MenuHandle system = CreatePopupMenu();
    if (!system)
        return nullptr;
    // nextId moves past this menu's whole block before the loop, so submenus built inside it
    // number after the block. Every item, separators and submenus included, uses one id, base + i.
    const int32_t base = nextId;
    nextId += menu.NItems();
    for (int32_t i = 0; i < menu.NItems(); ++i) {
        IMenuItem* item = menu.GetItem(i);
        GrowableString text;
        menu.FormatItemText(i, text);
        if (item->flags & IMenuItem::kSeparator) {
            AppendMenuSeparator(system);
        } else if (item->submenu) {
            // When a submenu's popup cannot be created, its item is left out of this menu.
            if (MenuHandle submenu = BuildMenu(*item->submenu, nextId))
                AppendSubmenu(system, submenu, text.Get());
        } else {
            unsigned flags = 0;
            if (item->flags & IMenuItem::kGreyed)
                flags |= MenuItemGreyed;
            if (item->flags & IMenuItem::kDisabled)
                flags |= MenuItemDisabled;
            if (item->flags & IMenuItem::kChecked)
                flags |= MenuItemChecked;
            AppendMenuCommand(system, base + i, text.Get(), flags);
        }
    }
    return system;
}

IMenu* IGraphicsWin::FindMenuItem(IMenu& menu, int32_t id, int32_t& index) {
    int32_t nextBase = 0;
    return FindMenuItemFrom(menu, id, nextBase, index);
}

IMenu* IGraphicsWin::ShowPopupMenu(IMenu& menu, IRECT* rect) {
    // The tracked mouse position and capture are cleared to -1 before the modal menu takes the
    // mouse.
    mMouseX = -1;
    mMouseY = -1;
    mMouseCapture = -1;
    // Numbering starts at 0, as in FindMenuItem's search.
    int32_t nextId = 0;
    MenuHandle system = BuildMenu(menu, nextId);
    if (!system)
        return nullptr;
    // The menu opens at the bottom-left corner of rect, turned into screen coordinates. Without a
    // rect it opens at the window's origin.
    const Point corner =
        rect ? ClientToScreen(mWindow, Point{rect->L, rect->B}) : ClientToScreen(mWindow, Point{});
    IMenu* chosen = nullptr;
    QueuedMessage command;
    // The choice comes from the command message queued after tracking. Only a command whose code
    // is 0 counts as a choice.
    if (TrackPopupMenu(system, corner, mWindow) && TakeMessage(mWindow, MsgCommand, command) &&
        CommandCode(command.first) == 0) {
        int32_t index = -1;
        chosen = FindMenuItem(menu, CommandId(command.first), index);
        // chosenItem is set on the menu or submenu that holds the item, which is not always the
        // top menu.
        if (chosen)
            chosen->chosenItem = index;
    }
    // The system menu is destroyed on every path after it has been built, and the whole editor is
    // invalidated.
    DestroyMenu(system);
    const Rect all{0, 0, mWidth, mHeight};
    InvalidateRect(mWindow, &all, false);
    return chosen;
}

WindowHandle IGraphicsWin::FindMainWindow() {
    // The cached handle is reused while it still names a live window.
    if (mMainWindow && IsWindow(mMainWindow))
        return mMainWindow;
    mMainWindow = nullptr;
    // With an open editor, the root of its chain is taken and its class name remembered. Once the
    // editor window is gone, that class name is the only way left to find a main window.
    if (mWindow) {
        mMainWindow = GetRootWindow(mWindow);
        mMainWindowClass.Set(GetClassName(mMainWindow));
        return mMainWindow;
    }
    // When there is no editor window and no class was ever recorded, there is nothing to search
    // for.
    if (mMainWindowClass.Length() == 0)
        return nullptr;
    struct Search {
        const char* className;
        WindowHandle found;
    } search{mMainWindowClass.Get(), nullptr};
    // The callback returns false to stop at the first top-level window of the remembered class.
    // search.found stays null when none matches.
    ForEachTopLevelWindow(
        [](WindowHandle window, void* context) {
            auto* s = static_cast<Search*>(context);
            if (std::strcmp(GetClassName(window), s->className) != 0)
                return true;
            s->found = window;
            return false;
        },
        &search);
    mMainWindow = search.found;
    return mMainWindow;
}

int32_t IGraphicsWin::ShowMessageBox(const char* text, const char* caption, int32_t type) {
    return platform::ShowMessageBox(FindMainWindow(), text, caption, type);
}

void IGraphicsWin::GetHostFolder(GrowableString& path) {
    GetModuleFolder(nullptr, path);
}

void IGraphicsWin::GetPluginFolder(GrowableString& path) {
    GetModuleFolder(mModule, path);
}

void IGraphicsWin::GetDesktopFolder(GrowableString& path) {
    SetFolder(path, GetKnownFolder(KnownFolder::Desktop));
}

void IGraphicsWin::GetDocumentsFolder(GrowableString& path) {
    SetFolder(path, GetKnownFolder(KnownFolder::Documents));
}

void IGraphicsWin::GetAppDataFolder(GrowableString& path, bool allUsers) {
    SetFolder(path, GetKnownFolder(allUsers ? KnownFolder::CommonAppData : KnownFolder::LocalAppData));
}

void IGraphicsWin::GetUserAppDataFolder(GrowableString& path) {
    GetAppDataFolder(path, false);
}

void IGraphicsWin::ShowFileDialog(GrowableString& file, int32_t action, GrowableString& folder,
                                  const char* extensions) {
    if (!mWindow) {
        file.Set("");
        return;
    }
    // An empty folder is replaced by the desktop, and that choice is written back into the
    // caller's folder.
    if (folder.Length() == 0)
        GetDesktopFolder(folder);
    // Action 1 asks for a save dialog; any other value asks for an open one. Extensions are
    // separated by spaces, so "wav aif" gives the filter "*.wav;*.aif" and the default extension
    // "wav".
    FileDialogRequest request;
    request.owner = mWindow;
    request.save = action == 1;
    std::string list = extensions ? extensions : "";
    for (size_t start = list.find_first_not_of(' '); start != std::string::npos;
         start = list.find_first_not_of(' ', start)) {
        const size_t end = std::min(list.find(' ', start), list.size());
        const std::string extension = list.substr(start, end - start);
        // Only the first extension becomes the default.
        if (request.defaultExtension.empty() && request.filter.empty())
            request.defaultExtension = extension.substr(0, kDefaultExtensionSize - 1);
        request.filter += (request.filter.empty() ? "*." : ";*.") + extension;
        start = end;
    }
    if (request.filter.size() >= kFilterSize) {
        // Extension lists that do not fit are not supported.
        file.Set("");
        return;
    }
    request.folder = folder.Get();
    // The starting file name is cut to 255 characters.
    request.file = std::string(file.Get()).substr(0, 255);
    if (!platform::ShowFileDialog(request)) {
        file.Set("");
        return;
    }
    // On success the folder becomes the chosen path up to and including its last separator, and
    // the file becomes the full path.
    const size_t separator = request.file.rfind(kPathSeparator);
    folder.Set(separator == std::string::npos ? "" : request.file.substr(0, separator + 1).c_str());
    file.Set(request.file.c_str());
}

bool IGraphicsWin::ShowColorDialog(IARGB& color, const char* title) {
    if (!mWindow)
        return false;
    // The 16 custom colours are allocated once and kept for later dialogs.
    if (!mCustomColours)
        mCustomColours = std::make_unique<uint32_t[]>(16);
    ColourDialogRequest request;
    request.owner = mWindow;
    request.title = title ? title : "";
    request.colour = color.ToColorRef();
    request.customColours = mCustomColours.get();
    if (!platform::ShowColourDialog(request))
        return false;
    // The returned colour holds red in its low byte, then green, then blue. Alpha is left as it
    // was.
    color.R = static_cast<int32_t>(request.colour & 0xFF);
    color.G = static_cast<int32_t>((request.colour >> 8) & 0xFF);
    color.B = static_cast<int32_t>((request.colour >> 16) & 0xFF);
    return true;
}

bool IGraphicsWin::OpenURL(const char* url, const char* caption, const char* confirmText,
                           const char* errorText) {
    // Answering no to the confirmation returns false without showing the error box. The error box
    // appears when the address is refused or unopenable, when there is no network, or when the
    // shell returns 32 or less.
    if (url && IsOpenableAddress(url)) {
        if (confirmText &&
            platform::ShowMessageBox(mWindow, confirmText, caption, MessageBoxYesNo) != AnswerYes)
            return false;
        if (IsNetworkConnected() && ShellOpen("open", url) > 32)
            return true;
    }
    if (errorText)
        platform::ShowMessageBox(mWindow, errorText, caption, MessageBoxOk);
    return false;
}

bool IGraphicsWin::GetClipboardText(GrowableString& text) {
    // The text is cleared first, so a false result always leaves "".
    text.Set("");
    if (!ClipboardHasText() || !OpenClipboard(mWindow))
        return false;
    text.Set(ToUtf8(ClipboardText()).c_str());
    CloseClipboard();
    return true;
}

void IGraphicsWin::HideMouseCursor() {
    // The flag makes repeated hides or shows do nothing, so ShowCursor calls alternate. A later
    // ShowMouseCursor puts the cursor back where it was hidden.
    if (mCursorHidden)
        return;
    const Point position = GetCursorPosition();
    mHiddenCursorX = position.x;
    mHiddenCursorY = position.y;
    ShowCursor(false);
    mCursorHidden = true;
}

void IGraphicsWin::ShowMouseCursor() {
    if (!mCursorHidden)
        return;
    SetCursorPosition(Point{mHiddenCursorX, mHiddenCursorY});
    ShowCursor(true);
    mCursorHidden = false;
}

std::unique_ptr<Raster_MemBitmap> IGraphicsWin::LoadPNGResource(int32_t resourceId,
                                                                const char* resourceName) {
    // Only the name is checked, and its part after the last dot must be "png" in any case.
    // "knob.PNG" passes and "knob.png.bak" does not; the image itself is loaded by resourceId.
    const char* dot = resourceName ? std::strrchr(resourceName, '.') : nullptr;
    if (!dot || !EqualsIgnoringCase(dot + 1, "png"))
        return nullptr;
    return Raster_LoadPNGFromResource(mModule, resourceId);
}
