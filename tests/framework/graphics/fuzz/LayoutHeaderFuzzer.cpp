// Reads any bytes as the live layout editor's layout header (of a plug-in with two view modes), then runs an
// editing pass, which writes the header. A file that does not start with the generated first line must come
// out unchanged; a generated one must still start with it, with both view modes' markers.

#include "framework/graphics/IControl.h"
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/LiveEditor.h"
#include "platform/Headless.h"
#include "tests/framework/graphics/EditorTestDoubles.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// A plug-in with one parameter whose editor has no window and no Documents folder (so no settings file).
struct FuzzEffect : RecordingPlug {
    FuzzEffect() : RecordingPlug(ApiKind::Vst3, 1) {}
    using IEffectBase::SetGUIResize;
};

class Box : public IControl {
public:
    Box(IEffectBase* plug, const IRECT& rect) : IControl(plug, rect, -1, IBlend{}) {}
    bool Draw(IGraphics*) override { return true; }
};

struct Harness {
    Harness() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "corvane-layout-fuzz-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr);
        folder = pattern;
        platform::headless::Install();
        plug = std::make_unique<FuzzEffect>();
        editor = new RecordingGraphics(plug.get(), &log);
        auto* resize = new IEffectGUIResize(plug.get(), editor);
        plug->SetGUIResize(resize);
        editor->AttachControl(new Box(plug.get(), {0, 0, 935, 575}));
        editor->AttachControl(new Box(plug.get(), {10, 20, 110, 70}));
        editor->AttachControl(new Box(plug.get(), {200, 20, 300, 70}));
        resize->AddViewMode(1, 935, 575, 935.0, 575.0, 9350.0, 5750.0);
        plug->AttachEditor(editor);
        editor->LiveEdit().enabled = true;
    }
    ~Harness() {
        plug.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    EventLog log; // stays empty: the passes neither draw nor open a menu
    std::unique_ptr<FuzzEffect> plug;
    IGraphics* editor = nullptr;
};

Harness& TheHarness() {
    static Harness harness;
    return harness;
}

std::string ReadHeader() {
    std::ifstream file(LiveEditor::kHeaderFileName, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    Harness& harness = TheHarness();
    // The header lives in the current directory; libFuzzer's own paths are relative to the starting one.
    const std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(harness.folder);
    const std::string input(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream file(LiveEditor::kHeaderFileName, std::ios::binary | std::ios::trunc);
        file << input;
    }
    // A fresh live editor reads the file on its first pass and writes it on its first editing pass.
    LiveEditor live;
    live.RecordOriginalLayout(harness.editor);
    LiveEditState& state = harness.editor->LiveEdit();
    state.editing = false;
    live.Run(harness.plug.get(), harness.editor);
    for (const std::string& section : live.HeaderSections()) {
        Check(section.empty() || section.rfind("        // class", 0) == 0);
        Check(section.find('\r') == std::string::npos);
    }
    state.editing = true;
    live.Run(harness.plug.get(), harness.editor);
    state.editing = false;

    const std::string output = ReadHeader();
    const std::string head = std::string(LiveEditor::kHeaderFirstLine) + "\n";
    std::string firstLine = input.substr(0, input.find('\n'));
    firstLine.erase(std::remove(firstLine.begin(), firstLine.end(), '\r'), firstLine.end());
    if (firstLine != LiveEditor::kHeaderFirstLine) {
        // Not a generated file: never replaced.
        Check(output == input);
    } else {
        Check(output.rfind(head, 0) == 0);
        Check(output.find("\t\t// View Mode: (0)") != std::string::npos);
        Check(output.find("\t\t// End (1)") != std::string::npos);
    }
    std::filesystem::current_path(start);
    return 0;
}
