// The VST2 library's plug-in: the meter over the VST2 binding.
#include "framework/vst2/VstEntry.h"
#include "meter/Corvane_Loudness_Meter.h"

IEffectVST* CreateEffectInstance(vst2::audioMasterCallback host) {
    return new Corvane_Loudness_Meter(host);
}
