#pragma once

#include "../../framework/graphics/EditorTestDoubles.h"
#include "meter/display/MeterParameters.h"
#include "meter/engine/LoudnessAnalyzer.h"
#include "meter/engine/TransportTracker.h"

// A plug-in with the meter's 17 parameters at their defaults, a real analyzer and tracker, and a transport
// that the test scripts; host services are recorded as RecordingPlug records them.
class MeterTestPlug : public RecordingPlug {
public:
    MeterTestPlug() : RecordingPlug(ApiKind::Vst3, kMeterParameterCount) { DefineMeterParameters(*this); }

    void FillTransportInfo(TransportInfo* info) override { *info = transport; }
    int32_t CurrentSamplePosition() override { return static_cast<int32_t>(transport.samplePosition); }
    double CurrentTempo() override { return transport.tempo; }

    TransportInfo transport;
    LoudnessAnalyzer analyzer{this};
    TransportTracker tracker{this};
};
