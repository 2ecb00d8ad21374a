// The VST3 module's plug-in: the meter over the VST3 binding.
#include "framework/vst3/EffectInstance.h"
#include "meter/Corvane_Loudness_Meter.h"

IEffectVST3* CreateEffectInstance() {
    return new Corvane_Loudness_Meter();
}
