#pragma once

#include "meter/engine/LoudnessAnalyzer.h"
#include "tools/measure/MeasureLayout.h"
#include "tools/measure/MeasurementReport.h"

#include <cstdint>

// Runs the loudness engine over a signal the way the meter plug-in does while the host plays from position 0:
// the processing configuration and the EBU R128 settings (relative gate -10 LU, Elapsed history) applied,
// a full reset, then for every sample the history position and one ProcessSample.
class MeasurementRun {
public:
    MeasurementRun(int sampleRate, const MeasureLayout& layout);

    // Measures the next frames, one array per channel of the layout.
    void Process(const double* const* channels, int frames);

    // Fills the loudness fields of the report (and the 10 ms series when asked) from the results so far, the
    // true peak of every channel included.
    void Report(MeasurementReport& report, bool withSeries);

    const LoudnessAnalyzer& Analyzer() const { return analyzer; }

private:
    LoudnessAnalyzer analyzer{nullptr};
    int sampleRate;
    std::int64_t framesMeasured = 0;
};
