#pragma once
// The one function each VST3 bundle defines: it constructs the bundle's plug-in object (the meter's bundle
// returns its meter, a test bundle its stand-in). The factory calls it under the process-wide creation lock.

class IEffectVST3;

IEffectVST3* CreateEffectInstance();
