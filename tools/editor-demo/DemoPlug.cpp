/*
 * Builds the demo plug-in's base from a fixed configuration: the meter's parameter count, 1-1, 2-2
 * and 6-6 channel I/O, one preset, plus names and codes. The constructor then defines the meter's
 * parameters, and the destructor deletes the editor.
 */
#include "DemoPlug.h"

#include "meter/display/MeterParameters.h"

namespace {

EffectConfig DemoConfig() {
    EffectConfig config;
    config.parameterCount = kMeterParameterCount;
    config.channelIO = "1-1 2-2 6-6";
    config.presetCount = 1;
    config.effectName = "Corvane Loudness Meter";
    config.makerName = "Corvane";
    config.version = 0x10003;
    config.uniqueCode = 0x77766D43;
    config.makerCode = 0x6B7A7143;
    config.apiKind = ApiKind::Vst2;
    return config;
}

} // namespace

DemoPlug::DemoPlug() : IEffectBase(DemoConfig()) {
    DefineMeterParameters(*this);
}

DemoPlug::~DemoPlug() {
    DeleteEditor();
}
