#pragma once
// Names the binding's wrapper class that the meter derives from. One source tree builds the meter once per
// deliverable: CMake's corvane_add_meter_library compiles the meter's sources with CORVANE_METER_BASE_HEADER
// (the header that declares the wrapper, as an include path in quotes) and CORVANE_METER_BASE (its class)
// defined, IEffectVST3 for the VST3 module, IEffectVST for the VST2 library, the tests' own binding for them.

#if !defined(CORVANE_METER_BASE_HEADER) || !defined(CORVANE_METER_BASE)
#error "build the meter through corvane_add_meter_library, which names the binding's wrapper class"
#endif

#include CORVANE_METER_BASE_HEADER

using MeterBase = CORVANE_METER_BASE;
