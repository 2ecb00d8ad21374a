#pragma once
// Helpers of the tests of the meter's controls.

#include "meter/display/DistributionDisplay.h"
#include "meter/engine/LoudnessAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

// Whether the host events ("begin p", "perform p v", "end p") form whole edits: every perform inside a begin
// and end of its parameter, no edit inside another, none left open. Other events are ignored.
inline ::testing::AssertionResult BalancedEdits(const std::vector<std::string>& events) {
    int32_t open = -1;
    for (const std::string& event : events) {
        std::istringstream words(event);
        std::string kind;
        int32_t param = -1;
        words >> kind >> param;
        const bool bad = (kind == "begin" && open >= 0) || (kind == "end" && open != param) ||
                         (kind == "perform" && open != param);
        if (bad) {
            return ::testing::AssertionFailure() << "\"" << event << "\" with edit " << open << " open";
        }
        if (kind == "begin") {
            open = param;
        } else if (kind == "end") {
            open = -1;
        }
    }
    if (open >= 0) {
        return ::testing::AssertionFailure() << "edit " << open << " never ended";
    }
    return ::testing::AssertionSuccess();
}

// Every count of the distribution's bins.
inline double BinTotal(const DistributionDisplay& distribution) {
    double total = 0;
    for (int32_t b = 0; b < DistributionDisplay::binCount; ++b) {
        total += distribution.Bin(b);
    }
    return total;
}

// Feeds `seconds` of a mono 1 kHz sine at 48 kHz whose level in dBFS follows level(seconds) through the
// analyzer, in Elapsed mode from position 0, and hands every sample's slot to the distribution, as the
// audio-block driver does.
inline void FeedProgramme(LoudnessAnalyzer& analyzer, DistributionDisplay* distribution, double seconds,
                          const std::function<double(double)>& level) {
    constexpr double rate = 48000;
    analyzer.SetProcessingConfiguration(rate, 1);
    analyzer.channelConfiguration = Mono;
    analyzer.configurationChannelCount = 1;
    distribution->SetSampleRate(rate);
    const auto frames = static_cast<int64_t>(seconds * rate);
    double amplitude = 0;
    for (int64_t frame = 0; frame < frames; ++frame) {
        if (frame % 480 == 0) {
            amplitude = std::pow(10.0, level(static_cast<double>(frame) / rate) / 20.0);
        }
        const double sample =
            amplitude * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(frame) / rate);
        const double* inputs[] = {&sample};
        analyzer.ProcessSample(inputs, 0);
        ++analyzer.position;
        distribution->UpdateHistogram(analyzer.slotSteps, analyzer.slotIndex, analyzer.histories,
                                      analyzer.slotExisted, analyzer.replacedShortTerm);
    }
}
