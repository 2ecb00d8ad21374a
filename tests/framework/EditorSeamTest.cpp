#include "framework/IEffectBase.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IGraphics.h"
#include "platform/Raster.h"
#include "tests/framework/TestEffect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// An editor without a window.
class WindowlessEditor : public IGraphics {
public:
    using IGraphics::IGraphics;
    bool CopyToScreen(IRECT*) override { return true; }
    void CancelTextEntry() override {}
    int32_t ShowMessageBox(const char*, const char*, int32_t) override { return 0; }
    IMenu* ShowPopupMenu(IMenu&, IRECT*) override { return nullptr; }
    void ShowTextEntry(IControl*, ITextStyle*, IRECT*, const char*, IParameter*) override {}
    void GetHostFolder(GrowableString&) override {}
    void GetPluginFolder(GrowableString&) override {}
    void GetDesktopFolder(GrowableString&) override {}
    void GetDocumentsFolder(GrowableString&) override {}
    void GetAppDataFolder(GrowableString&, bool) override {}
    void GetUserAppDataFolder(GrowableString&) override {}
    void ShowFileDialog(GrowableString&, int32_t, GrowableString&, const char*) override {}
    bool ShowColorDialog(IARGB&, const char*) override { return false; }
    bool OpenURL(const char*, const char*, const char*, const char*) override { return false; }
    platform::WindowHandle OpenWindow(platform::WindowHandle) override { return nullptr; }
    void CloseWindow() override {}
    platform::WindowHandle GetWindowHandle() override { return nullptr; }
    bool GetClipboardText(GrowableString&) override { return false; }
    std::unique_ptr<Raster_MemBitmap> LoadPNGResource(int32_t, const char*) override { return nullptr; }
};

// A control that logs the values the plug-in pushes and whether it was drawn before them.
class LoggingControl : public IControl {
public:
    LoggingControl(IEffectBase* plug, int32_t paramIdx, Log* log, std::string name)
        : IControl(plug, IRECT{0, 0, 10, 10}, paramIdx, IBlend{}), log(log), name(std::move(name)) {}
    ~LoggingControl() override { log->push_back(name + " deleted"); }
    bool Draw(IGraphics*) override {
        log->push_back(name + " drawn");
        return true;
    }
    void TakeValueFromPlug(double value) override {
        log->push_back(name + " value " + std::to_string(value));
        IControl::TakeValueFromPlug(value);
    }
    void TakeExtraParamValueFromPlug(int32_t entry, double value) override {
        log->push_back(name + " extra " + std::to_string(entry) + " " + std::to_string(value));
        IControl::TakeExtraParamValueFromPlug(entry, value);
    }
    Log* log;
    std::string name;
};

class EditorPlug : public TestEffect {
public:
    EditorPlug() : TestEffect(3) {
        ParameterAt(0)->DefineDouble("A", 0.25, 0, 1, 0.01);
        ParameterAt(1)->DefineInt("B", -15, -60, 30);
        ParameterAt(2)->DefineBool("C", true);
    }
};

TEST(EditorSeams, AttachingPushesEveryParameterToItsControls) {
    Log log;
    EditorPlug plug;
    auto* editor = new WindowlessEditor(&plug);
    editor->AttachControl(new LoggingControl(&plug, 1, &log, "first"));
    auto* extras = new LoggingControl(&plug, -1, &log, "extras");
    extras->AddExtraParam(IExtraParam{0.0, 2});
    extras->AddExtraParam(IExtraParam{0.0, 2}); // only the first entry bound to a parameter gets it
    extras->AddExtraParam(IExtraParam{0.0, 0});
    editor->AttachControl(extras);
    editor->AttachControl(new LoggingControl(&plug, 1, &log, "second"));

    plug.AttachEditor(editor);
    EXPECT_EQ(plug.Editor(), editor);
    EXPECT_NE(editor->GetBackBuffer(), nullptr);
    const Log expected = {
        "extras extra 2 " + std::to_string(0.25), // parameter 0
        "first value " + std::to_string(0.5),     // parameter 1, controls in list order
        "second value " + std::to_string(0.5),
        "extras extra 0 " + std::to_string(1.0), // parameter 2
    };
    EXPECT_EQ(log, expected);

    // After a state change the controls follow the plain values.
    log.clear();
    plug.ParameterAt(1)->Set(30);
    plug.RefreshParameterControls();
    EXPECT_EQ(log[0], "extras extra 2 " + std::to_string(0.25));
    EXPECT_EQ(log[1], "first value " + std::to_string(1.0));
    EXPECT_EQ(log[2], "second value " + std::to_string(1.0));
}

TEST(EditorSeams, PresetRecallRefreshesControls) {
    Log log;
    EditorPlug plug;
    auto* editor = new WindowlessEditor(&plug);
    auto* control = new LoggingControl(&plug, 0, &log, "knob");
    editor->AttachControl(control);
    plug.AttachEditor(editor);
    ASSERT_TRUE(plug.RecallPreset(0)); // captures 0.25
    plug.ParameterAt(0)->Set(0.75);
    ASSERT_TRUE(plug.RecallPreset(0));
    EXPECT_DOUBLE_EQ(control->GetValue(), 0.25);
}

// A plug-in class whose controls point into its own members; it deletes the editor before they go.
class OwningPlug : public EditorPlug {
public:
    explicit OwningPlug(Log* log) : log_(log) {}
    ~OwningPlug() override { DeleteEditor(); }

    // A control that reads the plug-in member it points to when it is deleted.
    class MemberReader : public LoggingControl {
    public:
        MemberReader(IEffectBase* plug, const std::string* member, Log* log)
            : LoggingControl(plug, -1, log, "reader"), member(member) {}
        ~MemberReader() override { log->push_back("read " + *member); }
        const std::string* member;
    };

    void BuildEditor() {
        auto* editor = new WindowlessEditor(this);
        editor->AttachControl(new LoggingControl(this, -1, log_, "one"));
        editor->AttachControl(new MemberReader(this, &member_, log_));
        AttachEditor(editor);
    }

private:
    Log* log_;
    std::string member_ = "member still alive, long enough to live on the heap";
};

TEST(EditorSeams, MostDerivedClassDeletesTheEditorFirst) {
    Log log;
    {
        OwningPlug plug(&log);
        plug.BuildEditor();
    }
    // Controls go from the last attached to the first, while the member still exists (ASan checks it).
    const Log expected = {"read member still alive, long enough to live on the heap", "reader deleted",
                          "one deleted"};
    EXPECT_EQ(log, expected);
}

TEST(EditorSeams, BaseDestructorDeletesAnEditorLeftAttached) {
    Log log;
    {
        EditorPlug plug;
        auto* editor = new WindowlessEditor(&plug);
        editor->AttachControl(new LoggingControl(&plug, -1, &log, "only"));
        plug.AttachEditor(editor);
    }
    EXPECT_EQ(log, Log{"only deleted"});
}

} // namespace
