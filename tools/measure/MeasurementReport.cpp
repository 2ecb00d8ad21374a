/*
 * Writes a MeasurementReport as one line of JSON with fixed key names, passing each loudness and
 * peak value through WriteValue so that engine markers and non-finite values become null. The
 * series object and process_seconds appear only when the report holds them.
 */
#include "tools/measure/MeasurementReport.h"

#include <charconv>
#include <cmath>

namespace {

constexpr double kNotMeasured = -100;
constexpr double kGatedTooSmall = -200;

// Shortest text that reads back as the same value; null for the engine's markers.
template <typename Value> void WriteValue(std::ostream& out, Value value) {
    // The markers are converted to Value first, so a float field holding -100 or -200 compares
    // equal; both are exactly representable in float and double.
    if (!std::isfinite(value) || value == Value(kNotMeasured) || value == Value(kGatedTooSmall)) {
        out << "null";
        return;
    }
    char text[64];
    // Without a format, to_chars writes the shortest text that reads back to the same value, e.g.
    // 0.1 rather than 0.10000000000000001; 64 characters hold any double.
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.write(text, result.ptr - text);
}

template <typename Value> void WriteArray(std::ostream& out, const std::vector<Value>& values) {
    out << '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            out << ", ";
        WriteValue(out, values[i]);
    }
    out << ']';
}

} // namespace

void WriteReportJson(std::ostream& out, const MeasurementReport& report) {
    out << "{\"rate\": " << report.sampleRate << ", \"channels\": " << report.channelCount
        << ", \"frames\": " << report.frameCount << ", \"layout\": \"" << report.layout << "\", \"I\": ";
    WriteValue(out, report.integrated);
    out << ", \"LRA\": ";
    WriteValue(out, report.range);
    out << ", \"M_max\": ";
    WriteValue(out, report.momentaryMax);
    out << ", \"S_max\": ";
    WriteValue(out, report.shortTermMax);
    out << ", \"TP_max\": ";
    WriteValue(out, report.truePeakMax);
    out << ", \"TP_ch\": ";
    WriteArray(out, report.truePeakPerChannel);
    if (report.series) {
        out << ", \"series\": {\"hop_s\": ";
        WriteValue(out, report.series->hopSeconds);
        out << ", \"t0_s\": ";
        WriteValue(out, report.series->firstWindowEnd);
        out << ", \"M\": ";
        WriteArray(out, report.series->momentary);
        out << ", \"S\": ";
        WriteArray(out, report.series->shortTerm);
        out << '}';
    }
    if (report.processSeconds) {
        out << ", \"process_seconds\": ";
        WriteValue(out, *report.processSeconds);
    }
    out << "}\n";
}
