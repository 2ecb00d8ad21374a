// The golden layout headers, compiled into this program, reproduce on a fresh plug-in the layout they were
// generated from.
#include "tests/framework/graphics/LiveEditHeaderFixture.h"

#include <gtest/gtest.h>

#include <vector>

void ReplayPlainGolden(IGraphics* editor);
void ReplayResizableGolden(IGraphics* editor, IEffectGUIResize* resize);

namespace {

// Every control's rectangles and hidden flag by attach index, and the list order as attach indices.
struct LayoutState {
    std::vector<IRECT> draw;
    std::vector<IRECT> target;
    std::vector<bool> hidden;
    std::vector<int32_t> order;
    bool operator==(const LayoutState&) const = default;
};

LayoutState StateOf(LayoutHeaderFixture& f) {
    LayoutState state;
    for (IControl* control : f.live->AttachOrder()) {
        state.draw.push_back(control->GetDrawRECT());
        state.target.push_back(control->GetTargetRECT());
        state.hidden.push_back(control->IsHidden());
    }
    for (int32_t i = 0; i < f.editor->GetNControls(); ++i) {
        state.order.push_back(LiveEditor::IndexOfControl(f.editor->GetControl(i), f.live->AttachOrder()));
    }
    return state;
}

TEST(LayoutHeaderReplay, TheDefaultViewLayoutReproducesTheEditedLayout) {
    LayoutHeaderFixture edited;
    edited.Build(false);
    EditPlainLayout(edited);
    const LayoutState expected = StateOf(edited);

    LayoutHeaderFixture fresh;
    fresh.Build(false);
    ASSERT_NE(StateOf(fresh), expected);
    ReplayPlainGolden(fresh.editor);
    fresh.editor->RenumberControls(); // the generated code puts pointers back; the caller renumbers
    EXPECT_EQ(StateOf(fresh), expected);
    EXPECT_EQ(fresh.editor->GetControl(1)->ListIndex(), 1);
}

TEST(LayoutHeaderReplay, TheResizeLayoutReproducesEveryViewMode) {
    LayoutHeaderFixture edited;
    edited.Build(true);
    edited.Pass();
    EditResizableLayout(edited);

    LayoutHeaderFixture fresh;
    fresh.Build(true);
    ReplayResizableGolden(fresh.editor, fresh.resize);
    for (int32_t mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(testing::Message() << "view mode " << mode);
        edited.SelectViewMode(mode);
        fresh.SelectViewMode(mode);
        EXPECT_EQ(StateOf(fresh), StateOf(edited));
    }
    // The edits differ between the view modes.
    edited.SelectViewMode(1);
    const LayoutState second = StateOf(edited);
    edited.SelectViewMode(0);
    EXPECT_NE(StateOf(edited), second);
}

} // namespace
