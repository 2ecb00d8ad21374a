// A shared module holding the meter over the headless binding, as a deliverable holds it over its binding:
// the test loads it, draws its editor, destroys the meter and unloads the module.
#include "framework/graphics/IGraphics.h"
#include "meter/Corvane_Loudness_Meter.h"

extern "C" __attribute__((visibility("default"))) void* CorvaneMeterCreate() {
    return new Corvane_Loudness_Meter();
}

extern "C" __attribute__((visibility("default"))) void CorvaneMeterDraw(void* meter) {
    IGraphics* editor = static_cast<Corvane_Loudness_Meter*>(meter)->Editor();
    IRECT all{0, 0, editor->Width(), editor->Height()};
    editor->Draw(&all);
}

extern "C" __attribute__((visibility("default"))) void CorvaneMeterDestroy(void* meter) {
    delete static_cast<Corvane_Loudness_Meter*>(meter);
}
