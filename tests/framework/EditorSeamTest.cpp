#include "framework/IEffectBase.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IGraphics.h"
#include "tests/framework/TestEffect.h"
#include "tests/framework/graphics/EditorTestDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// An editor without a window; what it would show goes to a log of its own.
class WindowlessEditor : public RecordingGraphics {
public:
    explicit WindowlessEditor(IEffectBase* plug) : RecordingGraphics(plug, &windowLog) {}
    EventLog windowLog;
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

// A value from the host reaches the parameter first, then its controls, then the plug-in's reaction, in both
// bindings; so a control never shows a value that the parameter does not hold yet.
TEST(EditorSeams, AHostsParameterChangeIsTakenThenShownThenReactedTo) {
    Log log;
    class ReactingPlug : public EditorPlug {
    public:
        explicit ReactingPlug(Log* log) : log_(log) {}
        void OnParameterChanged(int32_t index) override {
            const IParameter* parameter = ParameterAt(index);
            ASSERT_NE(parameter, nullptr);
            log_->push_back("reaction " + std::to_string(index) + " at " + std::to_string(parameter->Value()));
        }

    private:
        Log* log_;
    } plug(&log);
    class ValueSeeingControl : public LoggingControl {
    public:
        using LoggingControl::LoggingControl;
        void TakeValueFromPlug(double value) override {
            log->push_back("shown " + std::to_string(value) + " at " +
                           std::to_string(mPlug->ParameterAt(1)->Value()));
        }
    };
    auto* editor = new WindowlessEditor(&plug);
    editor->AttachControl(new ValueSeeingControl(&plug, 1, &log, "knob"));
    plug.AttachEditor(editor);

    const struct {
        double value;
        bool normalised;
        bool taken;
        double shown;
        double held;
    } cases[] = {
        {0.75, true, true, 0.75, 8.0},            // -60 + 0.75 * 90 = 7.5, snapped to the step
        {1.5, true, true, 1.0, 30.0},             // held within [0, 1]
        {-20.0, false, true, 40.0 / 90.0, -20.0}, // a plain value from a host's text, not snapped
        {std::nan(""), true, false, 0.0, 0.0},
        {std::nan(""), false, false, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(plug.ApplyHostParameterChange(1, c.value, c.normalised), c.taken);
        const Log expected = c.taken
                                 ? Log{"shown " + std::to_string(c.shown) + " at " + std::to_string(c.held),
                                       "reaction 1 at " + std::to_string(c.held)}
                                 : Log{};
        EXPECT_EQ(log, expected) << c.value << " " << c.normalised;
    }
    log.clear();
    EXPECT_FALSE(plug.ApplyHostParameterChange(3, 0.5, true));
    EXPECT_FALSE(plug.ApplyHostParameterChange(-1, 0.5, false));
    EXPECT_TRUE(log.empty());
}

// Both bindings' editor views open and close the window through the plug-in base, in one sequence: the
// notice after the window opened, and before it closes; a window that did not open gives no notice.
TEST(EditorSeams, EditorWindowOpensBeforeItsNoticeAndClosesAfterIt) {
    Log log;
    class NoticedPlug : public EditorPlug {
    public:
        explicit NoticedPlug(Log* log) : log_(log) {}
        void OnEditorOpened() override { log_->push_back("opened notice"); }
        void OnEditorClosed() override { log_->push_back("closed notice"); }

    private:
        Log* log_;
    } plug(&log);
    class WindowedEditor : public WindowlessEditor {
    public:
        WindowedEditor(IEffectBase* plug, Log* log) : WindowlessEditor(plug), log_(log) {}
        platform::WindowHandle OpenWindow(platform::WindowHandle parent) override {
            log_->push_back(opens ? "window opened" : "window refused");
            open = opens;
            return opens ? parent : nullptr;
        }
        void CloseWindow() override {
            log_->push_back("window closed");
            open = false;
        }
        bool IsWindowOpen() override { return open; }
        bool opens = false;
        bool open = false;

    private:
        Log* log_;
    };
    auto* editor = new WindowedEditor(&plug, &log);
    plug.AttachEditor(editor);
    static int hostWindow = 0;
    const auto parent = reinterpret_cast<platform::WindowHandle>(&hostWindow);

    EXPECT_FALSE(plug.OpenEditorWindow(nullptr));
    EXPECT_FALSE(plug.OpenEditorWindow(parent));
    plug.CloseEditorWindow(); // nothing open: no notice
    EXPECT_EQ(log, Log{"window refused"});

    log.clear();
    editor->opens = true;
    EXPECT_TRUE(plug.OpenEditorWindow(parent));
    plug.CloseEditorWindow();
    plug.CloseEditorWindow();
    EXPECT_EQ(log, (Log{"window opened", "opened notice", "closed notice", "window closed"}));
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
