#pragma once

#include <cstdint>

class IEffectBase;

// One balanced edit for the host around changes that a control makes outside a press's own edit (a wheel
// notch, a double click, a switch or menu choice, a change made for another parameter): begins an edit of
// the parameter unless the editor's current press already holds it open, and ends what it began.
class EditGesture {
public:
    EditGesture(IEffectBase* plug, int32_t paramIdx);
    ~EditGesture();
    EditGesture(const EditGesture&) = delete;
    EditGesture& operator=(const EditGesture&) = delete;

private:
    IEffectBase* plug;
    int32_t began = -1;
};

// Sets the parameter to the plain value (held within its range) and hands its normalized value to every
// control bound to it, as a change from the user; the controls whose value changes pass it to the plug-in.
void SetParameterFromUser(IEffectBase* plug, int32_t paramIdx, double plainValue);
