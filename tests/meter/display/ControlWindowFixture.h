#pragma once
// The meter's controls in an editor window on the headless backend, inside a host window, with the test
// plug-in of the meter: mouse scripts go through the window as a user's would.

#include "DisplayTestFixture.h"
#include "MeterTestPlug.h"

#include "framework/graphics/IGraphicsWin.h"
#include "platform/Headless.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ControlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::headless::Install();
        platform::RegisterWindowClass(
            {"MeterHost", 0, platform::DefaultWindowProcedure, nullptr, platform::CursorShape::Arrow});
        host = platform::CreateChildWindow("MeterHost", "host", platform::StyleVisible, 0, 0, 1200, 800,
                                           nullptr, nullptr, nullptr);
        ASSERT_FALSE(Font().Bytes().empty()) << "the Lato font (Debian package fonts-lato) is missing";
        Font().Register();
        editor = new IGraphicsWin(&plug);
        plug.AttachEditor(editor);
        holder.AttachBackground(editor, &holder, kBackgroundColour);
        holder.module = Font().Module();
        ASSERT_EQ(holder.LoadFont(), 0);
    }
    void TearDown() override {
        editor->CloseWindow();
        platform::DestroyWindow(host);
        platform::UnregisterWindowClass("MeterHost", nullptr);
        Font().Unregister();
    }

    // Attaches the control (the editor owns it) and gives it its parameter's value, as attaching the editor
    // does for the controls present then.
    template <typename Control> Control* Attach(Control* control) {
        editor->AttachControl(control);
        if (IParameter* parameter = plug.ParameterAt(control->ParamIdx())) {
            control->TakeValueFromPlug(parameter->NormalizedValue());
        }
        return control;
    }
    // Opens the window and lets the first frame be drawn.
    void Open() {
        window = editor->OpenWindow(host);
        ASSERT_NE(window, nullptr);
        platform::headless::AdvanceClock(8);
    }
    void Click(int32_t x, int32_t y, platform::VirtualKey button = platform::KeyLeftButton) {
        platform::headless::Click(window, x, y, button);
    }
    // Two clicks within the double-click time: the second arrives as a double click.
    void DoubleClick(int32_t x, int32_t y) {
        Click(x, y);
        platform::headless::AdvanceClock(50);
        Click(x, y);
    }
    // Host events (begin, perform, end, context) since the last call.
    std::vector<std::string> HostEvents() {
        std::vector<std::string> events = plug.log;
        plug.log.clear();
        return events;
    }
    // A window pixel as 0xRRGGBB.
    uint32_t WindowPixel(int32_t x, int32_t y) const {
        return platform::headless::WindowPixel(window, x, y) & 0xFFFFFFu;
    }
    double Value(int32_t index) const { return plug.ParameterAt(index)->Value(); }

    static FontResource& Font() {
        static FontResource font;
        return font;
    }

    MeterTestPlug plug;
    // Owned by the plug-in.
    IGraphicsWin* editor = nullptr;
    CairoSurfaceHolder holder{&plug};
    platform::WindowHandle host = nullptr;
    platform::WindowHandle window = nullptr;
};
