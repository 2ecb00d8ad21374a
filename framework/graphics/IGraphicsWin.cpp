/*
 * Turns the window-system messages for the editor's child window into the IGraphics mouse, key,
 * paint and timer calls, and runs a text-entry box over a control. A count of open editor windows
 * shared by the module registers the window class on the first open and unregisters it on the last
 * close. The window procedure finds its editor through the user data stored at creation. The box's
 * own procedure and the message handler only set mEntryState, and the redraw timer later commits
 * or removes the box. Entry begins in ShowTextEntry and ends in CommitTextEntry or
 * RemoveTextEntry, which puts the box's saved procedure back before destroying it.
 */
#include "framework/graphics/IGraphicsWin.h"

#include "framework/DecimalText.h"
#include "framework/IEffectBase.h"
#include "framework/IParameter.h"
#include "platform/DeviceContext.h"
#include "platform/EditBox.h"
#include "platform/Input.h"
#include "platform/Raster.h"
#include "platform/SystemFont.h"
#include "platform/Tooltip.h"

#include <string>

using namespace platform;

namespace {

// Editor windows open in this module, and the frame rate of the editor opened last (its timer period).
int32_t sOpenWindows = 0;
// Read when a window is created, to set its timer period.
double sFrameRate = 120.0;

// Wheel delta that makes one notch; HandleWheel divides the summed delta by it.
constexpr int kWheelNotch = 120;
// Typed text is cut to this many UTF-8 characters, not bytes, before it is committed.
constexpr size_t kEntryTextLimit = 32;

Rect ToRect(const IRECT& r) {
    return Rect{r.L, r.T, r.R, r.B};
}

// The key's code for OnKeyDown, or -1 for keys without one.
int32_t MapKey(uintptr_t key) {
    switch (key) {
    case KeySpace:
        return KEY_SPACE;
    case KeyUp:
        return KEY_UPARROW;
    case KeyDown:
        return KEY_DOWNARROW;
    case KeyLeft:
        return KEY_LEFTARROW;
    case KeyRight:
        return KEY_RIGHTARROW;
    default:
        break;
    }
    // Digits and letters rely on contiguous key codes, e.g. Key0 + 3 maps to KEY_DIGIT_0 + 3, and
    // the letters span 26 codes.
    if (key >= Key0 && key <= Key0 + 9)
        return KEY_DIGIT_0 + static_cast<int32_t>(key - Key0);
    if (key >= KeyA && key <= KeyA + 25)
        return KEY_ALPHA_A + static_cast<int32_t>(key - KeyA);
    return -1;
}

// Buttons, Shift and Control come from the message's key state; Alt is not in it, so it is asked
// for when the message is handled.
IMouseState MouseState(unsigned keyState) {
    IMouseState mouse;
    mouse.L = keyState & KeyStateLeftButton;
    mouse.R = keyState & KeyStateRightButton;
    mouse.S = keyState & KeyStateShift;
    mouse.C = keyState & KeyStateControl;
    mouse.A = IsKeyDown(KeyAlt);
    return mouse;
}

// The first `count` characters of UTF-8 text (a character is not split).
std::string FirstCharacters(const std::string& text, size_t count) {
    size_t end = 0;
    for (size_t characters = 0; end < text.size(); ++end) {
        // A byte starts a character unless it is a continuation byte (10xxxxxx).
        const bool starts = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        // Stops at the first byte of character number count + 1. For example, "héllo" with count 2
        // stops at byte 3 and gives "hé". Shorter text is kept whole.
        if (starts && characters++ == count)
            break;
    }
    return text.substr(0, end);
}

} // namespace

IGraphicsWin::IGraphicsWin(IEffectBase* plug) : IGraphics(plug) {}

// Destroys the window here, because the base destructor runs after this one and deletes the
// controls and the back buffer.
IGraphicsWin::~IGraphicsWin() {
    CloseWindow();
}

// EndPaint runs even when nothing is copied (no device context, rectangle or back buffer), and the
// answer is always true. Pixels are copied from the same position in the back buffer.
bool IGraphicsWin::CopyToScreen(IRECT* rect) {
    PaintCycle cycle;
    DeviceContext* screen = BeginPaint(mWindow, cycle);
    if (screen && rect && mBackBuffer)
        BlockCopy(screen, rect->L, rect->T, rect->R - rect->L, rect->B - rect->T, mBackBuffer->GetDC(),
                  rect->L, rect->T);
    EndPaint(mWindow, cycle);
    return true;
}

void IGraphicsWin::CancelTextEntry() {
    // Only a flag; the next redraw tick removes the box.
    mEntryState = kEntryCancel;
}

// Nothing happens when the size is unchanged.
void IGraphicsWin::Resize(int32_t width, int32_t height) {
    if (width == mWidth && height == mHeight)
        return;
    const int32_t dw = width - mWidth;
    const int32_t dh = height - mHeight;
    // Tells the plug-in, whose binding has the host resize its windows (the host's windows are never
    // resized from here).
    IGraphics::Resize(width, height);
    if (!mWindow)
        return;
    const Rect own = GetWindowRect(mWindow);
    // The outer window changes by the same amounts as the editor. For example, an outer width of
    // 937 with the editor going from 935 to 1000 becomes 1002.
    SetWindowSize(mWindow, own.Width() + dw, own.Height() + dh);
    const Rect all{0, 0, width, height};
    // The whole new area is invalidated without erasing and then painted at once.
    InvalidateRect(mWindow, &all, false);
    UpdateWindow(mWindow);
}

bool IGraphicsWin::IsWindowOpen() {
    return mWindow != nullptr;
}

const char* IGraphicsWin::GetDrawingAPIName() {
    return "Windows GDI";
}

WindowHandle IGraphicsWin::OpenWindow(WindowHandle parent) {
    mParent = parent;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = mWidth;
    int32_t height = mHeight;
    // Reopening keeps the last position and size within the parent.
    if (mWindow) {
        // Reopening keeps the last position and size within the parent.
        const Rect parentRect = GetWindowRect(parent);
        const Rect own = GetWindowRect(mWindow);
        x = own.left - parentRect.left;
        y = own.top - parentRect.top;
        width = own.Width();
        height = own.Height();
        CloseWindow();
    }
    // The count goes up before creation and is taken back if creation fails, so the class stays
    // registered exactly while windows are counted.
    if (sOpenWindows++ == 0)
        RegisterWindowClass(
            WindowClass{kWindowClassName, ClassDoubleClicks, WindowProc, mModule, CursorShape::Arrow});
    // Must be set before creation, because WindowProc reads it while handling MsgCreate inside
    // CreateChildWindow.
    sFrameRate = mFPS;
    // Passes this editor as the creation parameter, which WindowProc stores as the window's user
    // data.
    mWindow = CreateChildWindow(kWindowClassName, "IEffect", StyleChild | StyleVisible, x, y, width, height,
                                parent, mModule, this);
    if (!mWindow && --sOpenWindows == 0) {
        UnregisterWindowClass(kWindowClassName, mModule);
    } else {
        for (int32_t i = 0; i < mControls.Count(); ++i)
            mControls.Get(i)->SetDirty(false);
    }
    if (mWindow && mShowTooltips) {
        mTooltipWindow = CreateTooltipWindow(mWindow);
        // If the tooltip window or its tool cannot be made, tooltips are turned off for this
        // editor.
        if (!mTooltipWindow || !AddTool(mTooltipWindow, mWindow)) {
            DestroyWindow(mTooltipWindow);
            mTooltipWindow = nullptr;
            mShowTooltips = false;
        }
    }
    return mWindow;
}

void IGraphicsWin::CloseWindow() {
    if (!mWindow)
        return;
    if (mTooltipWindow) {
        DestroyWindow(mTooltipWindow);
        mTooltipWindow = nullptr;
        mTooltipShown = false;
        mTooltipControl = -1;
    }
    // The entry box is a child of the window and goes with it.
    mEntryBox = nullptr;
    mEntryControl = nullptr;
    mEntryParam = nullptr;
    mBoxProcedure = nullptr;
    mEntryState = kEntryNone;
    // mWindow is cleared before DestroyWindow, so messages sent during destruction fail
    // WindowProc's check and go to the default procedure.
    WindowHandle window = mWindow;
    mWindow = nullptr;
    DestroyWindow(window);
    if (--sOpenWindows == 0)
        UnregisterWindowClass(kWindowClassName, mModule);
}

void IGraphicsWin::SetTooltipText(const char* text) {
    if (!mTooltipWindow)
        return;
    // A null text hides the tooltip; any other text replaces the tip and shows it.
    if (!text) {
        ShowTooltip(mTooltipWindow, false);
        return;
    }
    SetToolText(mTooltipWindow, mWindow, text);
    ShowTooltip(mTooltipWindow, true);
}

void IGraphicsWin::HideShownTooltip() {
    // Only hides a tip that MsgMouseHover showed.
    if (mTooltipShown) {
        SetTooltipText(nullptr);
        mTooltipShown = false;
    }
}

intptr_t IGraphicsWin::WindowProc(WindowHandle window, unsigned message, uintptr_t first, intptr_t second) {
    if (message == MsgCreate) {
        void* editor = reinterpret_cast<const CreateInfo*>(second)->parameter;
        SetUserData(window, editor);
        // The period is 1000 / frame rate truncated, e.g. 120 gives 8 ms and 60 gives 16 ms.
        SetTimer(window, kRedrawTimerId, static_cast<unsigned>(static_cast<int>(1000.0 / sFrameRate)));
        return 0;
    }
    auto* editor = static_cast<IGraphicsWin*>(GetUserData(window));
    // Messages for a window that is not the editor's current one go to the default procedure.
    if (!editor || editor->mWindow != window)
        return DefaultWindowProcedure(window, message, first, second);
    return editor->HandleMessage(window, message, first, second);
}

intptr_t IGraphicsWin::HandleMessage(WindowHandle window, unsigned message, uintptr_t first,
                                     intptr_t second) {
    if (mEntryBox && mEntryState == kEntryFocused) {
        // While the user types, a press elsewhere cancels and nothing is redrawn.
        if (message == MsgLeftButtonDown || message == MsgRightButtonDown) {
            mEntryState = kEntryCancel;
            return 0;
        }
        // Timer messages also end here. The entry is acted on only after the box's procedure or a
        // press moves the state off kEntryFocused.
        return DefaultWindowProcedure(window, message, first, second);
    }
    const int32_t x = PointX(second);
    const int32_t y = PointY(second);
    switch (message) {
    // Invalidates the whole client area without erasing.
    case MsgSize:
        InvalidateRect(window, nullptr, false);
        return 0;
    case MsgSetFocus:
    case MsgKillFocus:
        return 0;
    case MsgPaint: {
        Rect update;
        // Draws only when there is an update region, using that region as the area.
        if (GetUpdateRect(window, &update)) {
            IRECT area{update.left, update.top, update.right, update.bottom};
            Draw(&area);
        }
        return 0;
    }
    case MsgClose:
        CloseWindow();
        return 0;
    case MsgKeyDown:
        return HandleKeyDown(window, first, second);
    case MsgKeyUp:
        // Key-ups go to the host's top-level window as well, like unhandled key-downs in
        // HandleKeyDown.
        SendMessage(GetRootWindow(window), MsgKeyUp, first, second);
        return DefaultWindowProcedure(window, message, first, second);
    case MsgTimer:
        if (first == kRedrawTimerId)
            HandleRedrawTimer();
        return 0;
    case MsgEditColour:
        // The entry box's colours come from the entry control's text style.
        if (mEntryControl) {
            auto* colours = reinterpret_cast<EditColours*>(first);
            const ITextStyle* style = mEntryControl->GetTextStyle();
            colours->background = style->entryBackground.ToColorRef();
            colours->text = style->entryForeground.ToColorRef();
            colours->opaque = true;
            return kDeviceContextBrush;
        }
        return DefaultWindowProcedure(window, message, first, second);
    case MsgMouseMove: {
        IMouseState mouse = MouseState(static_cast<unsigned>(first));
        HandleMouseMove(x, y, mouse, first);
        return 0;
    }
    case MsgLeftButtonDown:
    case MsgRightButtonDown:
    case MsgMiddleButtonDown:
    // Right and middle double clicks are presses: the class asks for double clicks, so without this the
    // second press of a quick pair would be lost.
    case MsgRightDoubleClick:
    case MsgMiddleDoubleClick: {
        IMouseState mouse = MouseState(static_cast<unsigned>(first));
        HandleButtonDown(x, y, mouse);
        return 0;
    }
    case MsgLeftButtonUp:
    case MsgRightButtonUp:
    case MsgMiddleButtonUp: {
        // The capture is released before the controls hear of the release.
        ReleaseCapture();
        IMouseState mouse = MouseState(static_cast<unsigned>(first));
        OnMouseUp(x, y, &mouse);
        return 0;
    }
    case MsgLeftDoubleClick: {
        IMouseState mouse = MouseState(static_cast<unsigned>(first));
        // The double click captures the mouse only when OnMouseDoubleClick asks for it.
        if (OnMouseDoubleClick(x, y, &mouse))
            SetCapture(window);
        return 0;
    }
    case MsgMouseWheel: {
        // The wheel's key state and delta come packed in the first parameter; the second holds a
        // screen position.
        IMouseState mouse = MouseState(WheelKeyState(first));
        HandleWheel(second, mouse, WheelDelta(first));
        return 0;
    }
    case MsgMouseHover: {
        IControl* control = GetControl(mTooltipControl);
        // Shows the hovered control's tooltip, or an empty text when there is no control.
        SetTooltipText(control ? control->GetTooltip() : "");
        mTooltipShown = true;
        return 0;
    }
    case MsgMouseLeave:
        HideShownTooltip();
        OnMouseLeave();
        return 0;
    default:
        return DefaultWindowProcedure(window, message, first, second);
    }
}

void IGraphicsWin::HandleMouseMove(int32_t x, int32_t y, IMouseState& mouse, uintptr_t keyState) {
    // Without a held left or right button the move is a hover, and it is ignored unless mouse-over
    // handling is on.
    if (!(keyState & (KeyStateLeftButton | KeyStateRightButton))) {
        if (!OnMouseOver(x, y, &mouse))
            return;
        // Asks again for a leave notice on every move, so MsgMouseLeave arrives when the pointer
        // exits.
        TrackMouse(mWindow, TrackLeave);
        // When the hovered control changes, the old tip is hidden and hover tracking starts for
        // the new control; index -1 gets none.
        if (mShowTooltips && mMouseOver != mTooltipControl) {
            mTooltipControl = mMouseOver;
            HideShownTooltip();
            if (mTooltipControl >= 0)
                TrackMouse(mWindow, TrackHover, kDefaultHoverMs);
        }
        return;
    }
    // Drags count only while this window holds the capture and no entry box is open.
    if (GetCapture() != mWindow || mEntryBox)
        return;
    // The live editor learns of the drag and its modifiers even when no control is captured.
    mLiveEdit.dragged = true;
    mLiveEdit.mouse.A = mouse.A;
    mLiveEdit.mouse.S = mouse.S;
    IControl* control = GetControl(mMouseCapture);
    if (!control)
        return;
    // The deltas are measured from the last recorded position. Zero moves are skipped, so mMouseX
    // and mMouseY change only when the mouse moved.
    const int32_t dx = x - mMouseX;
    const int32_t dy = y - mMouseY;
    if (dx == 0 && dy == 0)
        return;
    mMouseX = x;
    mMouseY = y;
    // While live editing, the position is still tracked but the control is not dragged.
    if (!LiveEditing())
        control->OnMouseDrag(x, y, dx, dy, &mouse);
}

void IGraphicsWin::HandleButtonDown(int32_t x, int32_t y, IMouseState& mouse) {
    HideShownTooltip();
    // A press while the box is open and not focused commits it on the next tick; HandleMessage
    // cancels the focused case earlier.
    if (mEntryBox) {
        mEntryState = kEntryCommit;
        return;
    }
    // Focus and capture come first, so later keys and drags reach this window.
    SetFocus(mWindow);
    SetCapture(mWindow);
    OnMouseDown(x, y, &mouse);
}

void IGraphicsWin::HandleWheel(intptr_t screenPosition, IMouseState& mouse, int delta) {
    if (mEntryBox) {
        mEntryState = kEntryCancel;
        return;
    }
    const Rect own = GetWindowRect(mWindow);
    // Movement below a notch adds up; a turn the other way starts afresh.
    if ((mWheelRemainder > 0 && delta < 0) || (mWheelRemainder < 0 && delta > 0))
        mWheelRemainder = 0;
    mWheelRemainder += delta;
    const int notches = mWheelRemainder / kWheelNotch;
    mWheelRemainder -= notches * kWheelNotch;
    // Converts the screen position to window coordinates with the window's screen rectangle.
    OnMouseWheel(PointX(screenPosition) - own.left, PointY(screenPosition) - own.top, &mouse, notches);
}

intptr_t IGraphicsWin::HandleKeyDown(WindowHandle window, uintptr_t first, intptr_t second) {
    const int32_t code = MapKey(first);
    // Only mapped keys are offered to the controls, at the cursor's position in the client area.
    if (code >= 0) {
        const Point cursor = ScreenToClient(window, GetCursorPosition());
        if (OnKeyDown(cursor.x, cursor.y, static_cast<KeyCode>(code)))
            return 0;
    }
    // Keys the editor does not take go to the host's top-level window, so that its shortcuts keep working.
    SendMessage(GetRootWindow(window), MsgKeyDown, first, second);
    return DefaultWindowProcedure(window, MsgKeyDown, first, second);
}

void IGraphicsWin::HandleRedrawTimer() {
    // A tick that acts on the entry does no redraw.
    if (mEntryBox && mEntryState != kEntryNone) {
        switch (mEntryState) {
        case kEntryCancel:
            RemoveTextEntry();
            break;
        case kEntryCommit:
            CommitTextEntry();
            break;
        // kEntryRepainted, set by an earlier tick, goes back to kEntryNone with no redraw on this
        // tick.
        default:
            mEntryState = kEntryNone;
            break;
        }
        return;
    }
    IRECT area;
    if (!FindDirtyArea(area))
        return;
    const Rect dirty = ToRect(area);
    InvalidateRect(mWindow, &dirty, false);
    if (mEntryBox) {
        // Keep the box from being painted over.
        const Rect box = ToRect(mEntryControl->GetDrawRECT());
        ValidateRect(mWindow, &box);
        UpdateWindow(mWindow);
        // The following tick only resets this state, so while the box is open dirty areas are
        // redrawn at most every other tick.
        mEntryState = kEntryRepainted;
    } else {
        UpdateWindow(mWindow);
    }
}

void IGraphicsWin::ShowTextEntry(IControl* control, ITextStyle* style, IRECT* rect, const char* text,
                                 IParameter* param) {
    // Only one box at a time, and only while the window exists.
    if (!control || !style || !rect || mEntryBox || !mWindow)
        return;
    unsigned alignment = 0;
    if (style->align == ITextStyle::kAlignCenter)
        alignment = StyleEditCentre;
    else if (style->align == ITextStyle::kAlignRight)
        alignment = StyleEditRight;
    mEntryBox = CreateChildWindow(
        kEditClassName, text,
        StyleChild | StyleVisible | StyleEditMultiline | StyleEditAutoHScroll | alignment, rect->L, rect->T,
        rect->R - rect->L + 1, rect->B - rect->T + 1, mWindow, mModule, nullptr);
    if (!mEntryBox)
        return;
    FontDescription font;
    font.height = style->size;
    font.weight = style->style == ITextStyle::kStyleBold ? kFontWeightBold : kFontWeightNormal;
    font.italic = style->style == ITextStyle::kStyleItalic;
    font.face = style->face;
    SetEditFont(mEntryBox, CreateSystemFont(font));
    // A length of zero or less is passed as 0.
    SetEditLimit(mEntryBox,
                 static_cast<size_t>(control->GetTextEntryLength() > 0 ? control->GetTextEntryLength() : 0));
    SelectAllEditText(mEntryBox);
    // The focus comes before the routing, so the box starts in state 0.
    SetFocus(mEntryBox);
    // The box's own procedure is saved, for EditBoxProc to forward to and for RemoveTextEntry to
    // restore.
    mBoxProcedure = SetWindowProcedure(mEntryBox, EditBoxProc);
    mEntryControl = control;
    mEntryParam = param;
}

void IGraphicsWin::CommitTextEntry() {
    const std::string typed = FirstCharacters(GetEditText(mEntryBox), kEntryTextLimit);
    IControl* control = mEntryControl;
    IParameter* param = mEntryParam;
    // Without a parameter, the control gets the raw text.
    if (!param) {
        control->TakeTextFromUser(typed.c_str());
        RemoveTextEntry();
        return;
    }
    double value = 0.0;
    // Bool and Enum parameters are named by their display texts.
    const bool named = param->Kind() == ParameterKind::Bool || param->Kind() == ParameterKind::Enum;
    // Bool and Enum text is first matched against display texts. Anything unmatched, and every
    // other kind, is parsed as a number.
    if (!named || !param->FindDisplayTextValue(typed.c_str(), value)) {
        // Text that names no display text must be a number; anything else cancels the entry.
        if (!ParseDecimal(typed.c_str(), value)) {
            RemoveTextEntry();
            return;
        }
        // Only parsed numbers are negated, e.g. "3" becomes -3 before it is normalised; a
        // display-text match is not.
        if (param->NegateDisplay())
            value = -value;
    }
    // The control receives the value normalised by the parameter.
    control->TakeValueFromUser(param->NormalizeValue(value));
    RemoveTextEntry();
}

void IGraphicsWin::RemoveTextEntry() {
    WindowHandle box = mEntryBox;
    // Restores the saved procedure and clears the state before destroying, so messages during
    // destruction fail EditBoxProc's check.
    SetWindowProcedure(box, mBoxProcedure);
    mEntryBox = nullptr;
    mEntryControl = nullptr;
    mEntryParam = nullptr;
    mBoxProcedure = nullptr;
    mEntryState = kEntryNone;
    DestroyWindow(box);
}

intptr_t IGraphicsWin::EditBoxProc(WindowHandle box, unsigned message, uintptr_t first, intptr_t second) {
    auto* editor = static_cast<IGraphicsWin*>(GetUserData(GetParent(box)));
    // Messages for a box that is not the editor's current entry box go to the default procedure.
    if (!editor || editor->mEntryBox != box || editor->mWindow != GetParent(box))
        return DefaultWindowProcedure(box, message, first, second);
    // Kept in a local so the forward at the end uses the procedure saved for this box.
    const WindowProcedure own = editor->mBoxProcedure;
    editor->HideShownTooltip();
    switch (message) {
    case MsgSetFocus:
        // Gaining focus puts the entry in the focused state; losing it commits.
        editor->mEntryState = kEntryFocused;
        break;
    case MsgKillFocus:
        editor->mEntryState = kEntryCommit;
        break;
    case MsgDialogCode:
        // Free text (no parameter) asks the dialog logic to pass Return on to the box.
        if (!editor->mEntryParam)
            return own(box, message, first, second) |
                   (first == KeyReturn ? intptr_t{DialogWantAllKeys} : intptr_t{0});
        break;
    case MsgKeyDown:
        // Return commits and Escape cancels; neither key reaches the box.
        if (first == KeyReturn) {
            editor->mEntryState = kEntryCommit;
            return 0;
        }
        if (first == KeyEscape) {
            editor->mEntryState = kEntryCancel;
            return 0;
        }
        break;
    case MsgChar:
        // For Bool, Int, Enum and Double parameters, only signs, digits, backspace and, for
        // Double, a point get through. Other kinds are not filtered.
        if (editor->mEntryParam && first != KeyBackspace) {
            const ParameterKind kind = editor->mEntryParam->Kind();
            const bool sign = first == '+' || first == '-';
            const bool digit = first >= '0' && first <= '9';
            const bool point = first == '.' && kind == ParameterKind::Double;
            if (!sign && !digit && !point &&
                (kind == ParameterKind::Bool || kind == ParameterKind::Int || kind == ParameterKind::Enum ||
                 kind == ParameterKind::Double))
                return 0;
        }
        break;
    case MsgCommand:
        if (CommandCode(first) == 1) {
            // The commit happens on the next timer tick, like the other entry actions.
            editor->mEntryState = kEntryCommit;
            return 0;
        }
        break;
    default:
        break;
    }
    return own(box, message, first, second);
}
