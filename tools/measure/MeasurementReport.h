#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

// The momentary and short-term loudness of every 10 ms step, in LUFS or the engine's -100 marker.
struct LoudnessSeries {
    double hopSeconds = 0;     // time between two steps
    double firstWindowEnd = 0; // time at which the first step's windows end
    std::vector<float> momentary;
    std::vector<float> shortTerm;
};

// What loudness-measure prints. Loudness and true-peak values carry the engine's markers
// (-100 not measured, -200 gated mean too small); they print as null.
struct MeasurementReport {
    int sampleRate = 0;
    int channelCount = 0;
    std::int64_t frameCount = 0;
    std::string_view layout;
    double integrated = -100;  // LUFS
    double range = 0;          // LU
    float momentaryMax = -100; // LUFS, largest 10 ms history value
    float shortTermMax = -100; // LUFS
    double truePeakMax = -100; // dBTP
    std::vector<double> truePeakPerChannel;
    std::optional<LoudnessSeries> series;
    std::optional<double> processSeconds;
};

// Writes the report as one JSON object on one line.
void WriteReportJson(std::ostream& out, const MeasurementReport& report);
