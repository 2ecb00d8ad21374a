#pragma once

#include "framework/IEffectBase.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IGraphics.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Plug-in, editor and controls that write what happens to them into one shared event log.
using EventLog = std::vector<std::string>;

std::string FormatValue(double value);

// A plug-in object whose host services are recorded.
class RecordingPlug : public IEffectBase {
public:
    explicit RecordingPlug(ApiKind api = ApiKind::Vst2, int32_t parameterCount = 4);
    ~RecordingPlug() override;

    void OpenHostContextMenu(int32_t param, int32_t x, int32_t y) override;
    void BeginParameterEdit(int32_t index) override;
    void PerformParameterEdit(int32_t index, double normalised) override;
    void EndParameterEdit(int32_t index) override;
    void NotifyHostProgramChanged() override {}
    int32_t CurrentSamplePosition() override { return 0; }
    double CurrentTempo() override { return 120.0; }
    void CurrentTimeSignature(int32_t*, int32_t*) override {}
    void FillTransportInfo(TransportInfo*) override {}
    void RequestEditorResize(int32_t width, int32_t height) override;
    bool SendMidiToHost(const MidiMessage*) override { return false; }

    // The editor only asks whether the GUI-resizing layer exists, never calls into it.
    void PretendGUIResize();

    EventLog log;
};

// An editor whose window services are recorded; popup menus answer through `choosePopupItem`.
class RecordingGraphics : public IGraphics {
public:
    RecordingGraphics(IEffectBase* plug, EventLog* eventLog);

    bool CopyToScreen(IRECT* rect) override;
    void CancelTextEntry() override {}
    int32_t ShowMessageBox(const char*, const char*, int32_t) override { return 0; }
    // Like the window's popup, gives up the mouse capture first; then answers with `choosePopupItem`.
    IMenu* ShowPopupMenu(IMenu& menu, IRECT* rect) override;
    void ShowTextEntry(IControl* control, ITextStyle* style, IRECT* rect, const char* text,
                       IParameter* param) override;
    void GetHostFolder(GrowableString& path) override { path.Set(""); }
    void GetPluginFolder(GrowableString& path) override { path.Set(""); }
    void GetDesktopFolder(GrowableString& path) override { path.Set(""); }
    void GetDocumentsFolder(GrowableString& path) override { path.Set(""); }
    void GetAppDataFolder(GrowableString& path, bool) override { path.Set(""); }
    void GetUserAppDataFolder(GrowableString& path) override { path.Set(""); }
    void ShowFileDialog(GrowableString& file, int32_t, GrowableString&, const char*) override {
        file.Set("");
    }
    bool ShowColorDialog(IARGB&, const char*) override { return false; }
    bool OpenURL(const char*, const char*, const char*, const char*) override { return false; }
    platform::WindowHandle OpenWindow(platform::WindowHandle) override { return nullptr; }
    void CloseWindow() override {}
    platform::WindowHandle GetWindowHandle() override { return nullptr; }
    bool GetClipboardText(GrowableString& text) override {
        text.Set("");
        return false;
    }
    std::unique_ptr<Raster_MemBitmap> LoadPNGResource(int32_t, const char*) override;

    EventLog* log;
    bool copyResult = true;
    // Index of the item to choose in a shown menu; -1 chooses nothing.
    int32_t choosePopupItem = -1;
    // Shown texts and flags of the latest popup menu, as "text/flags".
    std::vector<std::string> lastMenuItems;
    IRECT lastPromptRect;
    std::string lastEntryText;
};

// A control that records its events; its name tags the log entries.
class RecordingControl : public IControl {
public:
    RecordingControl(IEffectBase* plug, const IRECT& rect, int32_t paramIdx, EventLog* eventLog,
                     std::string name);
    ~RecordingControl() override;

    bool Draw(IGraphics* graphics) override;
    void OnMouseDown(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseUp(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseDoubleClick(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseWheel(int32_t x, int32_t y, IMouseState* mouse, int32_t notches) override;
    bool OnKeyDown(int32_t x, int32_t y, KeyCode key) override;
    void OnMouseOver(int32_t x, int32_t y, IMouseState* mouse) override;
    void OnMouseLeave() override;

    EventLog* log;
    std::string name;
    bool keyHandled = true;
    // When set, a press opens a popup menu on this editor (which swallows the button release).
    IGraphics* popupEditor = nullptr;
    int32_t draws = 0;
    double drawnValue = -1.0;
};
