#pragma once
// Plug-ins, controls and folders for the live layout editor's tests.

#include "framework/graphics/IControl.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/LiveEditor.h"
#include "platform/Raster.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Makes a fresh folder the process's current directory while it exists (the layout header lands there).
class TemporaryWorkingDirectory {
public:
    TemporaryWorkingDirectory() {
        previous_ = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-layout-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder";
        }
        root_ = pattern;
        std::filesystem::current_path(root_);
    }
    ~TemporaryWorkingDirectory() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TemporaryWorkingDirectory(const TemporaryWorkingDirectory&) = delete;
    TemporaryWorkingDirectory& operator=(const TemporaryWorkingDirectory&) = delete;

    std::filesystem::path Header() const { return root_ / LiveEditor::kHeaderFileName; }
    bool HeaderExists() const { return std::filesystem::exists(Header()); }
    std::string ReadHeader() const { return ReadFile(Header()); }
    void WriteHeader(const std::string& text) const { std::ofstream(Header(), std::ios::binary) << text; }
    // Names of every file in the folder.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }
    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path root_;
};

// Fills the whole editor; control 0 of every test layout.
class LayoutBackground : public IControl {
public:
    LayoutBackground(IEffectBase* plug, const IRECT& rect) : IControl(plug, rect, -1, IBlend{}) {}
    bool Draw(IGraphics* graphics) override {
        const IRECT& r = GetDrawRECT();
        Raster_FillRect(graphics->GetBackBuffer(), r.L, r.T, r.R - r.L, r.B - r.T, kColour, 1.0f,
                        Raster_ModeCopy);
        return true;
    }
    static constexpr uint32_t kColour = 0xFF202020;
};

// A control that paints its drawing rectangle and logs the input that reaches it as "<name> <event>".
class LayoutProbe : public IControl {
public:
    LayoutProbe(IEffectBase* plug, const IRECT& draw, const IRECT& target, int32_t param,
                std::vector<std::string>* log, const std::string& name)
        : IControl(plug, draw, param, IBlend{}), log_(log), name_(name) {
        SetTargetRECT(target);
    }
    void OnMouseDown(int32_t, int32_t, IMouseState* mouse) override {
        Log(mouse && mouse->R ? "right-down" : "down");
    }
    void OnMouseUp(int32_t, int32_t, IMouseState*) override { Log("up"); }
    void OnMouseDrag(int32_t, int32_t, int32_t, int32_t, IMouseState*) override { Log("drag"); }
    void OnMouseDoubleClick(int32_t, int32_t, IMouseState*) override { Log("double"); }
    bool OnKeyDown(int32_t, int32_t, KeyCode key) override {
        Log("key " + std::to_string(key));
        return true;
    }
    bool Draw(IGraphics* graphics) override {
        const IRECT& r = GetDrawRECT();
        Raster_FillRect(graphics->GetBackBuffer(), r.L, r.T, r.R - r.L, r.B - r.T, kColour, 1.0f,
                        Raster_ModeCopy);
        return true;
    }
    static constexpr uint32_t kColour = 0xFF3050A0;

private:
    void Log(const std::string& event) {
        if (log_) {
            log_->push_back(name_ + " " + event);
        }
    }
    std::vector<std::string>* log_;
    std::string name_;
};

// A second control class, so that generated type names differ.
class LayoutReadout : public LayoutProbe {
public:
    using LayoutProbe::LayoutProbe;
};

struct ProbeSpec {
    IRECT draw;
    IRECT target;
    bool hidden = false;
    bool readout = false;
};

// The test layout: control 0 the background, then these controls (control 3's rectangles differ).
inline std::vector<ProbeSpec> StandardProbes() {
    return {
        {{100, 100, 200, 150}, {100, 100, 200, 150}},
        {{300, 100, 400, 150}, {300, 100, 400, 150}, false, true},
        {{100, 300, 200, 350}, {110, 310, 190, 340}},
        {{500, 400, 600, 450}, {500, 400, 600, 450}, true},
    };
}

// Attaches the background and the probes to the editor and (with `resize`) configures two view modes.
inline void AttachProbes(IEffectBase* plug, IGraphics* editor, const std::vector<ProbeSpec>& probes,
                         std::vector<std::string>* log) {
    editor->AttachControl(new LayoutBackground(plug, {0, 0, 935, 575}));
    int32_t number = 1;
    for (const ProbeSpec& spec : probes) {
        const std::string name = "c" + std::to_string(number);
        IControl* control = spec.readout ? new LayoutReadout(plug, spec.draw, spec.target, 0, log, name)
                                         : new LayoutProbe(plug, spec.draw, spec.target, 0, log, name);
        control->Hide(spec.hidden);
        editor->AttachControl(control);
        ++number;
    }
}

// Two view modes of the meter's size, GUI scale held at `scale`.
inline void TwoViewModes(IEffectGUIResize& resize, double scale) {
    resize.SetViewModeLimits(0, 935.0, 575.0, 9350.0, 5750.0);
    resize.AddViewMode(1, 935, 575, 935.0, 575.0, 9350.0, 5750.0);
    resize.SetScaleLimits(scale, scale);
}
