/*
 * Applies a display's change to one parameter and, when the stored value actually moved and an
 * editor exists, pushes its normalised value to the bound controls inside a begin/end edit.
 */
#include "meter/display/DisplayParameterChange.h"

#include "framework/IEffectBase.h"
#include "framework/graphics/IGraphics.h"

void ChangeParameterFromDisplay(IEffectBase* plug, int32_t index, double value) {
    IParameter* parameter = plug ? plug->ParameterAt(index) : nullptr;
    if (!parameter)
        return;
    const double before = parameter->Value();
    parameter->Set(value);
    // Compared after Set, so a value clamped back to the old one sends nothing.
    if (parameter->Value() == before)
        return;
    IGraphics* editor = plug->Editor();
    if (!editor)
        return;
    plug->BeginParameterEdit(index);
    editor->SetControlsFromEditor(index, parameter->NormalizedValue());
    plug->EndParameterEdit(index);
}
