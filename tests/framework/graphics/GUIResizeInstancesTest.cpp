// Several plug-in instances in one process share the resizing layer's recorded default layout. This program
// holds one scenario only, since the recorded layout lives as long as the process.
#include "framework/graphics/IEffectGUIResize.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(GUIResizeInstances, LaterEditorsStartFromTheFirstEditorsLayout) {
    TemporaryHome home;
    const std::vector<IRECT> meterRects = {{10, 20, 110, 70}, {100, 0, 300, 50}};
    auto first = std::make_unique<ResizableEditor>(meterRects, ResizableEditor::MeterLimits);
    first->Drag(1500, 900);

    // The second editor's controls start elsewhere (as if already placed for another size); its layout is
    // the first editor's layout at scale 1, not its own and not the first editor's resized one.
    auto second = std::make_unique<ResizableEditor>(std::vector<IRECT>{{40, 40, 140, 90}, {0, 0, 5, 5}},
                                                    ResizableEditor::MeterLimits);
    EXPECT_EQ(second->resize->Layout(0).drawRects[1], (IDoubleRECT{10, 20, 110, 70}));
    EXPECT_EQ(second->resize->Layout(0).targetRects[2], (IDoubleRECT{100, 0, 300, 50}));
    EXPECT_EQ(second->resize->Layout(0).controls[1], second->Control(1));
    second->resize->OnEditorOpen();
    EXPECT_EQ(second->Control(1)->GetDrawRECT(), (IRECT{10, 20, 110, 70}));

    // The first instance goes away; a third one still starts from the recorded layout, and both remaining
    // instances keep working.
    first.reset();
    auto third = std::make_unique<ResizableEditor>(std::vector<IRECT>{{1, 1, 2, 2}, {3, 3, 4, 4}},
                                                   ResizableEditor::MeterLimits);
    EXPECT_EQ(third->resize->Layout(0).drawRects[1], (IDoubleRECT{10, 20, 110, 70}));
    third->resize->OnEditorOpen();
    third->Drag(1200, 800);
    second->Drag(1000, 700);
    EXPECT_EQ(third->Control(1)->GetDrawRECT(), (IRECT{10, 20, 110, 70}));
    EXPECT_EQ(third->editor->Width(), 1200);
    EXPECT_EQ(second->editor->Width(), 1000);

    // An editor with another number of controls keeps its own layout.
    auto other = std::make_unique<ResizableEditor>(std::vector<IRECT>{{7, 8, 9, 10}});
    EXPECT_EQ(other->resize->Layout(0).drawRects[1], (IDoubleRECT{7, 8, 9, 10}));
    EXPECT_EQ(other->resize->Layout(0).drawRects.size(), 5u);

    second.reset();
    third.reset();
    other.reset();
}

} // namespace
