#pragma once

#include "framework/GrowableString.h"
#include "framework/graphics/IGraphics.h"
#include "platform/Types.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>

class IParameter;

// The editor in a child window of the host's window: a timer drives redrawing, the window procedure turns
// messages into the editor's mouse, key and paint calls, a text-entry box edits values, a tooltip shows
// control tips; popup menus, message boxes, folders, dialogs, addresses, the clipboard, the cursor and bitmap
// resources come from the system.
class IGraphicsWin : public IGraphics {
public:
    static constexpr const char* kWindowClassName = "IEffectWndClass";
    static constexpr uintptr_t kRedrawTimerId = 2;

    // Text-entry states.
    enum EntryState : int32_t {
        kEntryNone = 0,
        kEntryFocused = 1,
        kEntryRepainted = 2,
        kEntryCancel = 3,
        kEntryCommit = 4
    };

    explicit IGraphicsWin(IEffectBase* plug);
    ~IGraphicsWin() override;

    // The deliverable's module, stored by the plug-in after construction.
    void SetModule(platform::ModuleHandle module) { mModule = module; }
    platform::ModuleHandle GetModule() const { return mModule; }

    bool CopyToScreen(IRECT* rect) override;
    void CancelTextEntry() override;
    void Resize(int32_t width, int32_t height) override;
    bool IsWindowOpen() override;
    const char* GetDrawingAPIName() override;
    int32_t ShowMessageBox(const char* text, const char* caption, int32_t type) override;
    IMenu* ShowPopupMenu(IMenu& menu, IRECT* rect) override;
    void ShowTextEntry(IControl* control, ITextStyle* style, IRECT* rect, const char* text,
                       IParameter* param) override;
    void GetHostFolder(GrowableString& path) override;
    void GetPluginFolder(GrowableString& path) override;
    void GetDesktopFolder(GrowableString& path) override;
    void GetDocumentsFolder(GrowableString& path) override;
    void GetAppDataFolder(GrowableString& path, bool allUsers) override;
    void GetUserAppDataFolder(GrowableString& path) override;
    void ShowFileDialog(GrowableString& file, int32_t action, GrowableString& folder,
                        const char* extensions) override;
    bool ShowColorDialog(IARGB& color, const char* title) override;
    bool OpenURL(const char* url, const char* caption, const char* confirmText,
                 const char* errorText) override;
    platform::WindowHandle OpenWindow(platform::WindowHandle parent) override;
    void CloseWindow() override;
    platform::WindowHandle GetWindowHandle() override { return mWindow; }
    bool GetClipboardText(GrowableString& text) override;
    void HideMouseCursor() override;
    void ShowMouseCursor() override;
    std::unique_ptr<Raster_MemBitmap> LoadPNGResource(int32_t resourceId, const char* resourceName) override;

    // Text of the tooltip's one tool (the editor window); null hides the tooltip.
    void SetTooltipText(const char* text);
    // The top-level window of the editor's chain, cached after the first success; null when none.
    platform::WindowHandle FindMainWindow();
    // A system popup menu of the menu's items with ids from nextId on; the items of one menu take consecutive
    // ids before any of its submenus is built. Null when no menu could be made.
    static platform::MenuHandle BuildMenu(IMenu& menu, int32_t& nextId);
    // The menu or submenu holding the item with this id (walked as BuildMenu numbers them) and the item's
    // index.
    static IMenu* FindMenuItem(IMenu& menu, int32_t id, int32_t& index);

    platform::WindowHandle GetTooltipWindow() const { return mTooltipWindow; }

    static intptr_t WindowProc(platform::WindowHandle window, unsigned message, uintptr_t first,
                               intptr_t second);
    static intptr_t EditBoxProc(platform::WindowHandle box, unsigned message, uintptr_t first,
                                intptr_t second);

private:
    // Handlers of the window procedure for an open editor.
    intptr_t HandleMessage(platform::WindowHandle window, unsigned message, uintptr_t first, intptr_t second);
    void HandleMouseMove(int32_t x, int32_t y, IMouseState& mouse, uintptr_t keyState);
    void HandleButtonDown(int32_t x, int32_t y, IMouseState& mouse);
    void HandleWheel(intptr_t screenPosition, IMouseState& mouse, int delta);
    intptr_t HandleKeyDown(platform::WindowHandle window, uintptr_t first, intptr_t second);
    void HandleRedrawTimer();
    void HideShownTooltip();
    void CommitTextEntry();
    void RemoveTextEntry();

    platform::ModuleHandle mModule = nullptr;
    platform::WindowHandle mWindow = nullptr;
    platform::WindowHandle mEntryBox = nullptr;
    platform::WindowHandle mTooltipWindow = nullptr;
    IControl* mEntryControl = nullptr;
    IParameter* mEntryParam = nullptr;
    platform::WindowProcedure mBoxProcedure = nullptr;
    int32_t mEntryState = kEntryNone;
    bool mTooltipShown = false;
    int32_t mTooltipControl = -1;
    std::unique_ptr<uint32_t[]> mCustomColours;
    platform::WindowHandle mParent = nullptr;
    platform::WindowHandle mMainWindow = nullptr;
    GrowableString mMainWindowClass;
    // Wheel movement below one notch, kept until it adds up to one.
    int mWheelRemainder = 0;
};

// The module's file name up to and including its last path separator (null: the host's executable); "" when
// the name cannot be read, holds no separator or ends with one.
void GetModuleFolder(platform::ModuleHandle module, GrowableString& folder);
