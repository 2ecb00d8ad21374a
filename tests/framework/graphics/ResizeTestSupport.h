#pragma once

#include "framework/graphics/IControl.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "platform/Raster.h"
#include "platform/System.h"
#include "tests/framework/TestEffect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A home folder of the test's own, so that the settings file never lands in the real user's Documents.
// HOME and XDG_CONFIG_HOME point into it while it exists; the Documents folder is created.
class TemporaryHome {
public:
    TemporaryHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-home-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary home folder";
        }
        root_ = pattern;
        Save("HOME");
        Save("XDG_CONFIG_HOME");
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / ".config").c_str(), 1);
        std::filesystem::create_directories(Documents());
    }
    ~TemporaryHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path Documents() const { return root_ / "Documents"; }
    std::filesystem::path SettingsFile() const {
        return Documents() / "Corvane" / "Corvane Loudness Meter" / "Settings.ini";
    }
    // Writes the settings file with the given text, making its folders.
    void WriteSettings(const std::string& text) const {
        std::filesystem::create_directories(SettingsFile().parent_path());
        std::ofstream(SettingsFile(), std::ios::binary) << text;
    }
    std::string ReadSettings() const {
        std::ifstream file(SettingsFile(), std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    void Save(const char* name) {
        const char* value = std::getenv(name);
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    std::filesystem::path root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The plug-in side of a resizable editor: records the relayouts and the size requests it receives.
class ResizeTestEffect : public TestEffect {
public:
    struct Relayout {
        int32_t viewMode;
        double width;
        double height;
    };

    explicit ResizeTestEffect(ApiKind api = ApiKind::Vst3) : TestEffect(17) { apiKind = api; }
    ApiKind HostApiKind() override { return apiKind; }

    void RequestEditorResize(int32_t width, int32_t height) override {
        resizeRequests.emplace_back(width, height);
    }
    void OnGUIResizeLayout(int32_t viewMode, double width, double height) override {
        relayouts.push_back({viewMode, width, height});
        if (onRelayout) {
            onRelayout(viewMode, width, height);
        }
    }

    using IEffectBase::DeleteEditor;
    using IEffectBase::SetGUIResize;

    ApiKind apiKind;
    std::vector<std::pair<int32_t, int32_t>> resizeRequests;
    std::vector<Relayout> relayouts;
    std::function<void(int32_t, double, double)> onRelayout;
};

// An editor without a window: the Documents folder is the platform's, bitmap resources come from the test.
class TestEditor : public IGraphics {
public:
    explicit TestEditor(IEffectBase* plug) : IGraphics(plug) {}

    bool CopyToScreen(IRECT*) override { return true; }
    void CancelTextEntry() override {}
    int32_t ShowMessageBox(const char*, const char*, int32_t) override { return 0; }
    IMenu* ShowPopupMenu(IMenu&, IRECT*) override { return nullptr; }
    void ShowTextEntry(IControl*, ITextStyle*, IRECT*, const char*, IParameter*) override {}
    void GetHostFolder(GrowableString& path) override { path.Set(""); }
    void GetPluginFolder(GrowableString& path) override { path.Set(""); }
    void GetDesktopFolder(GrowableString& path) override { path.Set(""); }
    void GetDocumentsFolder(GrowableString& path) override {
        path.Set(platform::GetKnownFolder(platform::KnownFolder::Documents).c_str());
    }
    void GetAppDataFolder(GrowableString& path, bool) override { path.Set(""); }
    void GetUserAppDataFolder(GrowableString& path) override { path.Set(""); }
    void ShowFileDialog(GrowableString&, int32_t, GrowableString&, const char*) override {}
    bool ShowColorDialog(IARGB&, const char*) override { return false; }
    bool OpenURL(const char*, const char*, const char*, const char*) override { return false; }
    platform::WindowHandle OpenWindow(platform::WindowHandle) override { return nullptr; }
    void CloseWindow() override {}
    platform::WindowHandle GetWindowHandle() override { return nullptr; }
    bool GetClipboardText(GrowableString&) override { return false; }
    std::unique_ptr<Raster_MemBitmap> LoadPNGResource(int32_t resourceId, const char*) override {
        return resource ? resource(resourceId) : nullptr;
    }

    std::function<std::unique_ptr<Raster_MemBitmap>(int32_t)> resource;
};

// A plain control that draws nothing and counts its draws and the scale notices it receives.
class TestControl : public IControl {
public:
    TestControl(IEffectBase* plug, const IRECT& rect) : IControl(plug, rect, -1, IBlend{}) {}
    bool Draw(IGraphics*) override {
        ++draws;
        return true;
    }
    void OnScaleChanged(double scale) override { scales.push_back(scale); }
    int32_t draws = 0;
    std::vector<double> scales;
};

// n small controls in a row. The first editor of a process records the layout that later editors with as
// many controls start from, so an editor whose resizing configuration differs from the other tests' editors
// gets a control count of its own.
inline std::vector<IRECT> SmallControls(int n) {
    std::vector<IRECT> rects;
    for (int i = 0; i < n; ++i) {
        rects.push_back({10 * i, 100, 10 * i + 8, 108});
    }
    return rects;
}

// A plug-in with an attached resizable editor at 935 x 575: a background as control 0, the given controls,
// then the two edge strips and the handle. configure runs on the resize object before the editor is attached.
struct ResizableEditor {
    using EditorMaker = std::function<IGraphics*(IEffectBase*)>;

    explicit ResizableEditor(const std::vector<IRECT>& rects = {{10, 20, 110, 70}, {100, 0, 300, 50}},
                             const std::function<void(IEffectGUIResize&)>& configure = {},
                             const EditorMaker& makeEditor = {}, ApiKind api = ApiKind::Vst3) {
        plug = std::make_unique<ResizeTestEffect>(api);
        editor = makeEditor ? makeEditor(plug.get()) : new TestEditor(plug.get());
        resize = new IEffectGUIResize(plug.get(), editor);
        plug->SetGUIResize(resize);
        editor->AttachControl(new TestControl(plug.get(), {0, 0, 935, 575}));
        for (const IRECT& rect : rects) {
            editor->AttachControl(new TestControl(plug.get(), rect));
        }
        if (configure) {
            configure(*resize);
        }
        plug->AttachEditor(editor); // attaches the resizing layer's controls last
    }

    // The meter's configuration: base size 935 x 575 to 9350 x 5750, GUI scale fixed at 1.0.
    static void MeterLimits(IEffectGUIResize& resize) {
        resize.SetViewModeLimits(0, 935.0, 575.0, 9350.0, 5750.0);
        resize.SetScaleLimits(1.0, 1.0);
    }

    int32_t Count() const { return editor->GetNControls(); }
    IControl* Control(int32_t index) const { return editor->GetControl(index); }
    int32_t HandleIndex() const { return Count() - 1; }
    void Drag(int32_t x, int32_t y) {
        IMouseState mouse;
        mouse.L = true;
        resize->OnMouseDrag(x, y, 1, 1, &mouse);
    }

    std::unique_ptr<ResizeTestEffect> plug; // owns the editor, which owns the controls and the resize object
    IGraphics* editor;
    IEffectGUIResize* resize;
};

inline std::ostream& operator<<(std::ostream& out, const IRECT& r) {
    return out << "{" << r.L << ", " << r.T << ", " << r.R << ", " << r.B << "}";
}
inline std::ostream& operator<<(std::ostream& out, const IDoubleRECT& r) {
    return out << "{" << r.L << ", " << r.T << ", " << r.R << ", " << r.B << "}";
}
