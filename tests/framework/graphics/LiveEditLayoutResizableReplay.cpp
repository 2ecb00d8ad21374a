// Compiles the golden layout header of a plug-in with a resizing layer of two view modes into this program.
#include "framework/graphics/IEffectGUIResize.h"
#include "framework/graphics/IGraphics.h"

#include <vector>

// Generated methods need not use every parameter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
namespace resizable_golden {
#include "data/live-edit-layout/resizable/LiveEditLayout.h"
} // namespace resizable_golden
#pragma GCC diagnostic pop

void ReplayResizableGolden(IGraphics* editor, IEffectGUIResize* resize) {
    resizable_golden::LiveEditLayout layout;
    layout.SetDefaultViewLayout(editor); // empty with a resizing layer
    layout.SetGUIResizeLayout(editor, resize);
}
