#pragma once

#include "framework/GrowableString.h"
#include "framework/PointerList.h"
#include "framework/RecursiveLock.h"
#include "framework/graphics/IARGB.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IMenu.h"
#include "framework/graphics/IMouseState.h"
#include "framework/graphics/IRECT.h"
#include "framework/graphics/ITextStyle.h"
#include "framework/graphics/KeyCode.h"
#include "framework/graphics/LiveEditState.h"

#include <cstdint>
#include <memory>

class IEffectBase;
class IParameter;
class Raster_MemBitmap;
class Raster_SysBitmap;
namespace platform {
struct Window;
using WindowHandle = Window*;
} // namespace platform

// The plug-in's editor, independent of the windowing system: owns the controls and the back buffer they draw
// into, finds what needs redrawing, draws under its own lock, routes mouse and keys to the controls and
// passes values between the controls and the plug-in. The window itself comes from a derived class.
class IGraphics {
public:
    explicit IGraphics(IEffectBase* plug);

    // Window-system services, supplied by the derived window class.
    virtual bool CopyToScreen(IRECT* rect) = 0;
    // DrawText with measuring on.
    virtual bool MeasureText(ITextStyle* style, const char* text, IRECT* rect);
    virtual void CancelTextEntry() = 0;
    // Stores the size, replaces the back buffer and tells the plug-in.
    virtual void Resize(int32_t width, int32_t height);
    virtual bool IsWindowOpen();
    virtual const char* GetDrawingAPIName();
    virtual int32_t ShowMessageBox(const char* text, const char* caption, int32_t type) = 0;
    // The menu or submenu holding the chosen item (its chosenItem set), or null when nothing was chosen.
    virtual IMenu* ShowPopupMenu(IMenu& menu, IRECT* rect) = 0;
    virtual void ShowTextEntry(IControl* control, ITextStyle* style, IRECT* rect, const char* text,
                               IParameter* param) = 0;
    virtual void GetHostFolder(GrowableString& path) = 0;
    virtual void GetPluginFolder(GrowableString& path) = 0;
    virtual void GetDesktopFolder(GrowableString& path) = 0;
    virtual void GetDocumentsFolder(GrowableString& path) = 0;
    virtual void GetAppDataFolder(GrowableString& path, bool allUsers) = 0;
    virtual void GetUserAppDataFolder(GrowableString& path) = 0;
    virtual void ShowFileDialog(GrowableString& file, int32_t action, GrowableString& folder,
                                const char* extensions) = 0;
    virtual bool ShowColorDialog(IARGB& color, const char* title) = 0;
    virtual bool OpenURL(const char* url, const char* caption, const char* confirmText,
                         const char* errorText) = 0;
    virtual platform::WindowHandle OpenWindow(platform::WindowHandle parent) = 0;
    virtual void CloseWindow() = 0;
    virtual platform::WindowHandle GetWindowHandle() = 0;
    virtual bool GetClipboardText(GrowableString& text) = 0;
    // Deletes the key catcher, the controls (last to first) and the back buffer.
    virtual ~IGraphics();
    virtual void HideMouseCursor();
    virtual void ShowMouseCursor();
    virtual std::unique_ptr<Raster_MemBitmap> LoadPNGResource(int32_t resourceId,
                                                              const char* resourceName) = 0;

    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    // Appends the control and takes ownership; returns a reference to the control's list index, which follows
    // later reorderings. A control the list cannot take stays the caller's and gets index -1.
    const int32_t& AttachControl(IControl* control);
    int32_t GetNControls() const { return mControls.Count(); }
    IControl* GetControl(int32_t index) const { return mControls.Get(index); }
    // Puts a pointer at an existing index without deleting the old one; callers renumber afterwards.
    void ReplaceControl(int32_t index, IControl* control);
    // Writes every control's list index (0, 1, 2, ... in list order).
    void RenumberControls();
    // Reordering within (0, n), n excluding the three GUI-resizing controls when they exist; else nothing.
    void MoveControlLayer(int32_t from, int32_t to);
    void SwapControlLayers(int32_t a, int32_t b);

    // Parameter values from the plug-in (plain values are normalised with the parameter's range and shape).
    void SetControlsFromPlug(int32_t paramIdx, double value, bool normalized);
    void SetControlsFromEditor(int32_t paramIdx, double normalizedValue);
    void MarkAllControlsDirty();
    // The value prompt of a control: a menu of display texts or a text entry.
    void PromptParameterEntry(IControl* control, IParameter* param, IRECT* rect);

    // Replaces the back buffer with one of the current size; bumps the back-buffer generation.
    void CreateBackBuffer();
    bool DrawRectOutline(const IARGB& color, const IRECT& rect);
    // The framework's own text: one line drawn into the back buffer within the rectangle with the style's
    // cached font, without clipping. With measure set nothing is drawn; the rectangle is placed around the
    // text by the style's alignment (left: from L; centre: around the rectangle's centre; right: ending at R)
    // with B := T + the text's height. A null or empty text answers true and does nothing; no font answers
    // false.
    bool DrawText(ITextStyle* style, const char* text, IRECT* rect, bool measure);

    // Redraw protocol: each timer tick unions the draw rects of dirty controls into `area` (true when any);
    // the paint handler then draws the controls overlapping the area and copies it to the screen.
    bool FindDirtyArea(IRECT& area);
    bool Draw(IRECT* area);

    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse);
    void OnMouseUp(int32_t x, int32_t y, IMouseState* mouse);
    // Returns whether mouse-over handling is on.
    bool OnMouseOver(int32_t x, int32_t y, IMouseState* mouse);
    void OnMouseLeave();
    // Returns whether the window must capture the mouse.
    bool OnMouseDoubleClick(int32_t x, int32_t y, IMouseState* mouse);
    void OnMouseWheel(int32_t x, int32_t y, IMouseState* mouse, int32_t notches);
    bool OnKeyDown(int32_t x, int32_t y, KeyCode key);

    IEffectBase* GetPlug() const { return mPlug; }
    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    int32_t FPS() const { return mFPS; }
    double GetGUIScale() const { return mGUIScale; }
    void SetGUIScale(double scale) { mGUIScale = scale; }
    int32_t GetBitmapResourceScale() const { return mBitmapResourceScale; }
    Raster_SysBitmap* GetBackBuffer() const { return mBackBuffer.get(); }
    // Changes whenever the back buffer is replaced; whatever draws into the pixels (a cairo surface over
    // them) compares it before drawing and re-creates itself when it moved on.
    uint32_t BackBufferGeneration() const { return mBackBufferGeneration; }
    const IRECT& GetDrawArea() const { return mDrawArea; }

    bool HandlesMouseOver() const { return mHandleMouseOver; }
    void HandleMouseOver(bool enable) { mHandleMouseOver = enable; }
    bool ShowsTooltips() const { return mShowTooltips; }
    void ShowTooltips(bool enable) { mShowTooltips = enable; }
    int32_t GetMouseCapture() const { return mMouseCapture; }
    int32_t GetMouseOver() const { return mMouseOver; }
    int32_t GetMouseX() const { return mMouseX; }
    int32_t GetMouseY() const { return mMouseY; }
    // Parameter whose edit the latest press began and that is still open; -1 for none.
    int32_t OpenEditParam() const { return mOpenEditParam; }
    // Receives keys that no control takes; owned.
    void SetKeyCatcher(IControl* control);

    LiveEditState& LiveEdit() { return mLiveEdit; }
    // The control a live-edit press picks: the picked one while it lasts, else the topmost control (hidden
    // ones too, never the three GUI-resizing ones) whose rectangle of the current rectangle mode holds the
    // point; -1 for none.
    int32_t LiveEditHitTest(int32_t x, int32_t y);

protected:
    // Index of the topmost control that is shown, not greyed and hit at (x, y); -1 for none.
    int32_t HitSearch(int32_t x, int32_t y);
    // Ends the edit gesture begun by a mouse press, if one is open.
    void EndOpenEdit();
    // Whether the plug-in has the GUI-resizing layer (whose three controls are the last ones).
    bool HasGUIResize() const;
    // Whether the controls' own mouse handlers are bypassed because the live layout editor edits.
    bool LiveEditing() const { return mLiveEdit.enabled && mLiveEdit.editing; }

    RecursiveLock mLock; // held for the whole of Draw
    // Owned; the destructor deletes them from the last to the first. The list itself only refers to them so
    // that reordering can take a control out without deleting it.
    PointerList<IControl> mControls{ListOwnership::Referring};
    IEffectBase* mPlug;
    IRECT mDrawArea;
    bool mCursorHidden = false;
    int32_t mHiddenCursorX = -1;
    int32_t mHiddenCursorY = -1;
    std::unique_ptr<Raster_SysBitmap> mBackBuffer;
    uint32_t mBackBufferGeneration = 0;
    int32_t mWidth = 935;
    int32_t mHeight = 575;
    int32_t mFPS = 120;
    int32_t mMouseCapture = -1;
    int32_t mMouseOver = -1;
    int32_t mMouseX = 0;
    int32_t mMouseY = 0;
    bool mHandleMouseOver = false;
    bool mShowTooltips = false;
    std::unique_ptr<IControl> mKeyCatcher;
    int32_t mBitmapResourceScale = 1;
    double mGUIScale = 1.0;
    // Parameter of the edit gesture begun by the latest press and not yet ended; -1 for none.
    int32_t mOpenEditParam = -1;
    LiveEditState mLiveEdit;
};
