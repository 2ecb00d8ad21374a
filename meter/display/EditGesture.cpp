/*
 * Brackets changes made outside a press in one begin/end edit, skipping it when the editor already
 * holds that parameter open. Also sets a parameter as if from the user, passing its normalised
 * value to the bound controls.
 */
#include "meter/display/EditGesture.h"

#include "framework/IEffectBase.h"
#include "framework/IParameter.h"
#include "framework/graphics/IGraphics.h"

EditGesture::EditGesture(IEffectBase* plug, int32_t paramIdx) : plug(plug) {
    if (!plug || paramIdx < 0 || !plug->ParameterAt(paramIdx)) {
        return;
    }
    const IGraphics* editor = plug->Editor();
    if (editor && editor->OpenEditParam() == paramIdx) {
        return;
    }
    plug->BeginParameterEdit(paramIdx);
    // began stays -1 unless an edit was begun here, so the destructor ends only what this object
    // started.
    began = paramIdx;
}

EditGesture::~EditGesture() {
    if (began >= 0) {
        plug->EndParameterEdit(began);
    }
}

void SetParameterFromUser(IEffectBase* plug, int32_t paramIdx, double plainValue) {
    IParameter* parameter = plug ? plug->ParameterAt(paramIdx) : nullptr;
    if (!parameter) {
        return;
    }
    parameter->Set(plainValue);
    if (IGraphics* editor = plug->Editor()) {
        editor->SetControlsFromEditor(paramIdx, parameter->NormalizeValue(plainValue));
    }
}
