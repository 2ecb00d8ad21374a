#pragma once

#include "framework/vst2/IEffectVST.h"

// Defined once by every VST2 library: creates its plug-in object for a host (the meter's library answers its
// meter class, the test library its stand-in). Called under the process-wide creation lock.
IEffectVST* CreateEffectInstance(vst2::audioMasterCallback host);
