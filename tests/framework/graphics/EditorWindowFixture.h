/*
 * Builds an editor window on the headless platform inside a host window for the editor tests.
 * Start installs the headless backend and creates a visible 1200x800 host window, at (20,10),
 * whose window procedure logs key messages. It then builds a plug-in with four parameters, the
 * first redefined as "Gain" with step 0.001, and an editor with a back buffer. Tests attach
 * controls, call Open to put the editor in the host, drive the clock and mouse, and read the logs
 * through Events and PlugEvents. Stop tears down in reverse.
 */
#pragma once
// An editor window on the headless backend inside a recorded host window.

#include "EditorTestDoubles.h"

#include "framework/graphics/IGraphicsWin.h"
#include "framework/graphics/IKnobControl.h"
#include "platform/Headless.h"
#include "platform/Raster.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Messages that reached the host's windows, as "key-down <key>" and "key-up <key>".
inline std::vector<std::string>& HostLog() {
    // Being static, this log outlives every fixture; Start clears it at the start of each test.
    static std::vector<std::string> log;
    return log;
}

inline intptr_t HostProcedure(platform::WindowHandle window, unsigned message, uintptr_t first,
                              intptr_t second) {
    // The key code arrives in the first message argument; every message, logged or not, then goes
    // to the default procedure.
    if (message == platform::MsgKeyDown)
        HostLog().push_back("key-down " + std::to_string(first));
    if (message == platform::MsgKeyUp)
        HostLog().push_back("key-up " + std::to_string(first));
    return platform::DefaultWindowProcedure(window, message, first, second);
}

// A knob that paints its draw rect in one colour, so that pixels show when it was drawn.
class PaintedKnob : public IKnobControl {
public:
    PaintedKnob(IEffectBase* plug, const IRECT& rect, int32_t paramIdx, uint32_t colour)
        : IKnobControl(plug, rect, paramIdx, 0, 1.0), colour(colour) {}
    bool Draw(IGraphics* graphics) override {
        const IRECT& r = GetDrawRECT();
        // Copy mode at full opacity writes the colour unchanged, so a pixel read back equals it
        // exactly.
        Raster_FillRect(graphics->GetBackBuffer(), r.L, r.T, r.R - r.L, r.B - r.T, colour, 1.0f,
                        Raster_ModeCopy);
        return true;
    }
    uint32_t colour;
};

struct EditorWindowFixture : ::testing::Test {
    EventLog log;
    std::unique_ptr<RecordingPlug> plug;
    std::unique_ptr<IGraphicsWin> editor;
    platform::WindowHandle host = nullptr;

    void SetUp() override { Start(ApiKind::Vst2); }
    void TearDown() override { Stop(); }

    void Start(ApiKind api) {
        platform::headless::Install();
        HostLog().clear();
        platform::RegisterWindowClass({"Host", 0, HostProcedure, nullptr, platform::CursorShape::Arrow});
        host = platform::CreateChildWindow("Host", "host", platform::StyleVisible, 20, 10, 1200, 800, nullptr,
                                           nullptr, nullptr);
        plug = std::make_unique<RecordingPlug>(api, 4);
        plug->ParameterAt(0)->DefineDouble("Gain", 0.0, 0.0, 1.0, 0.001);
        editor = std::make_unique<IGraphicsWin>(plug.get());
        editor->CreateBackBuffer();
        // Cleared last, so setup leaves nothing in the control log.
        log.clear();
    }
    void Stop() {
        // The editor, built on the plug-in's pointer, goes before the plug-in and both before the
        // host window and its class.
        editor.reset();
        plug.reset();
        platform::DestroyWindow(host);
        platform::UnregisterWindowClass("Host", nullptr);
    }
    // A new plug-in of the given kind with a fresh editor.
    void Restart(ApiKind api) {
        Stop();
        Start(api);
    }
    RecordingControl* AddControl(const IRECT& rect, int32_t param, const std::string& name) {
        // The control is created with new and given to the editor; the fixture keeps no pointer of
        // its own.
        auto* control = new RecordingControl(plug.get(), rect, param, &log, name);
        editor->AttachControl(control);
        return control;
    }
    platform::WindowHandle Open() {
        platform::WindowHandle window = editor->OpenWindow(host);
        EXPECT_NE(window, nullptr);
        return window;
    }
    // Plug-in and control events since the last call, in order.
    std::vector<std::string> Events() {
        // The result holds all control entries first and then all plug-in entries, so their order
        // is kept within each log but not between them.
        std::vector<std::string> events = log;
        events.insert(events.end(), plug->log.begin(), plug->log.end());
        log.clear();
        plug->log.clear();
        return events;
    }
    std::vector<std::string> PlugEvents() {
        // Only the plug-in's log is read and cleared; control entries stay for a later Events
        // call.
        std::vector<std::string> events = plug->log;
        plug->log.clear();
        return events;
    }
};
