// loudness-measure: measures a sound file with the meter's loudness engine and prints the results as JSON.

#include "tools/measure/MeasureError.h"
#include "tools/measure/MeasureOptions.h"
#include "tools/measure/MeasurementReport.h"
#include "tools/measure/MeasurementRun.h"
#include "tools/measure/SoundFileSource.h"
#include "tools/measure/ThreadClock.h"

#include <chrono>
#include <iostream>
#include <string>

namespace {

// Checks the file against the layout before any measuring, so a mismatch fails with exit status 3
// and prints no report.
MeasurementReport Measure(const MeasureOptions& options) {
    SoundFileSource source(options.path);
    if (source.ChannelCount() != options.layout.channelCount)
        throw MeasureError(MeasureError::kLayoutMismatch,
                           "\"" + options.path + "\" has " + std::to_string(source.ChannelCount()) +
                               " channels; layout " + std::string(options.layout.name) + " needs " +
                               std::to_string(options.layout.channelCount));

    MeasurementRun run(source.SampleRate(), options.layout);
    // Only the engine's work is timed, in this thread's processor time; reading and splitting each
    // block stays outside the start and stop readings.
    ThreadClock::duration processTime{};
    // ReadBlock returns 0 at the end, which ends the loop; a failing or cut-short file throws from
    // here instead.
    while (const int block = source.ReadBlock()) {
        const auto start = ThreadClock::now();
        run.Process(source.Channels(), block);
        processTime += ThreadClock::now() - start;
    }

    MeasurementReport report;
    report.sampleRate = source.SampleRate();
    report.channelCount = source.ChannelCount();
    report.frameCount = source.FramesRead();
    report.layout = options.layout.name;
    // A benchmark run leaves the series out even when --series is given.
    run.Report(report, options.series && !options.bench);
    if (options.bench)
        report.processSeconds = std::chrono::duration<double>(processTime).count();
    return report;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const MeasureOptions options = ParseMeasureOptions(argc, argv);
        WriteReportJson(std::cout, Measure(options));
        // Flushing before the stream check makes a failed write of the report end with exit status
        // 1.
        std::cout.flush();
        return std::cout ? 0 : 1;
    } catch (const MeasureError& error) {
        std::cerr << "loudness-measure: " << error.what() << '\n';
        // Usage errors give 64, unreadable files 2 and layout mismatches 3; any other exception
        // gives 1.
        return error.ExitStatus();
    } catch (const std::exception& error) {
        std::cerr << "loudness-measure: " << error.what() << '\n';
        return 1;
    }
}
