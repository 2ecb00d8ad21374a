#pragma once
// A plug-in with the test probes and a windowless editor whose menus and message boxes answer from the
// test, for driving the live layout editor's passes and its layout header directly.

#include "framework/graphics/IMenu.h"
#include "tests/framework/graphics/LiveEditorTestSupport.h"

#include <memory>
#include <string>
#include <vector>

// Chooses the menu item with the text `choice` (none when it is empty) and answers message boxes with
// `answer`.
class ScriptedEditor : public TestEditor {
public:
    using TestEditor::TestEditor;
    IMenu* ShowPopupMenu(IMenu& menu, IRECT*) override {
        for (int32_t i = 0; i < menu.NItems(); ++i) {
            if (!choice.empty() && choice == menu.GetItem(i)->text.Get()) {
                menu.chosenItem = i;
                return &menu;
            }
        }
        return nullptr;
    }
    int32_t ShowMessageBox(const char*, const char*, int32_t) override { return answer; }

    std::string choice;
    int32_t answer = 1;
};

struct LayoutHeaderFixture {
    // The probes, optionally with a GUI-resizing layer of two view modes; the switch on, editing off.
    void Build(bool withResize, const std::vector<ProbeSpec>& probes = StandardProbes()) {
        plug = std::make_unique<ResizeTestEffect>(ApiKind::Vst2);
        editor = new ScriptedEditor(plug.get());
        resize = nullptr;
        if (withResize) {
            resize = new IEffectGUIResize(plug.get(), editor);
            plug->SetGUIResize(resize);
        }
        AttachProbes(plug.get(), editor, probes, nullptr);
        if (resize) {
            TwoViewModes(*resize, 1.0);
        }
        plug->AttachEditor(editor);
        editor->LiveEdit().enabled = true;
        live = plug->GetLiveEditor();
    }
    // One pass of the live editor as the editor's Draw runs it.
    void Pass() { live->Run(plug.get(), editor); }
    void Generate(double scale = 1.0, int32_t viewMode = 0) {
        live->GenerateHeader(plug.get(), editor, scale, viewMode, false);
    }
    // Right-clicks the control at a list position and chooses a menu item, in one editing pass.
    void ChooseOn(int32_t position, const std::string& item) {
        LiveEditState& state = editor->LiveEdit();
        state.editing = true;
        state.mouse.R = true;
        state.hitIndex = position;
        editor->choice = item;
        Pass();
        state.mouse.R = false;
        state.hitIndex = -1;
        editor->choice.clear();
        state.editing = false;
    }
    void SelectViewMode(int32_t mode) {
        resize->SelectViewMode(mode);
        resize->RestoreControlOrder();
        resize->ApplyViewModeLayout();
    }
    IControl* Probe(int32_t attachIndex) const {
        return live->AttachOrder().at(static_cast<std::size_t>(attachIndex));
    }

    TemporaryHome home;
    TemporaryWorkingDirectory folder;
    std::unique_ptr<ResizeTestEffect> plug;
    ScriptedEditor* editor = nullptr;
    IEffectGUIResize* resize = nullptr;
    LiveEditor* live = nullptr;
};

// The edits that the golden headers record. Without a resizing layer: control 1 moved, control 2 hidden,
// control 3 sent to the back layer. With one: control 1 moved in view mode 0; in view mode 1 control 2
// moved and control 3 hidden and brought to the front.
inline void EditPlainLayout(LayoutHeaderFixture& f) {
    f.Probe(1)->SetDrawRECT({120, 110, 220, 160});
    f.Probe(1)->SetTargetRECT({120, 110, 220, 160});
    f.Probe(2)->Hide(true);
    f.editor->MoveControlLayer(3, 1);
}

inline void EditResizableLayout(LayoutHeaderFixture& f) {
    f.Probe(1)->SetDrawRECT({120, 110, 220, 160});
    f.Probe(1)->SetTargetRECT({120, 110, 220, 160});
    f.Generate(1.0, 0);
    f.SelectViewMode(1);
    f.Probe(2)->SetDrawRECT({320, 130, 420, 180});
    f.Probe(2)->SetTargetRECT({330, 140, 410, 170});
    f.Probe(3)->Hide(true);
    f.editor->MoveControlLayer(3, 4);
    f.Generate(1.0, 1);
}
