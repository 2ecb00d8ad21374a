#pragma once

#include <cstdint>

class IEffectBase;

// A parameter change that a display makes on the user's behalf (tracking on or off, the window size from
// the wheel, the offset from a vertical drag): the value is set, held within its range, and every control
// bound to the parameter takes the normalised value as from the user, which passes it on to the plug-in and
// the host. The change is one complete edit for the host (begin, perform, end); a value that does not change
// sends nothing.
void ChangeParameterFromDisplay(IEffectBase* plug, int32_t index, double value);
