// Compiles the golden layout header of a plug-in without a resizing layer into this program.
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"

#include <vector>

// Generated methods need not use every parameter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
namespace plain_golden {
#include "data/live-edit-layout/plain/LiveEditLayout.h"
} // namespace plain_golden
#pragma GCC diagnostic pop

void ReplayPlainGolden(IGraphics* editor) {
    plain_golden::LiveEditLayout layout;
    layout.SetDefaultViewLayout(editor);
    layout.SetGUIResizeLayout(editor, nullptr); // empty without a resizing layer
}
