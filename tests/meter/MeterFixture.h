#pragma once
// The meter over the headless binding, with a home folder of its own (the GUI scale's settings file lands
// there), and a generated programme in host-sized blocks.

#include "meter/Corvane_Loudness_Meter.h"
#include "tests/framework/graphics/ResizeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

class MeterTest : public ::testing::Test {
protected:
    void SetUp() override { meter = std::make_unique<Corvane_Loudness_Meter>(); }
    void TearDown() override { meter.reset(); }

    void Prepare(double rate = 48000, int32_t channels = 2, int32_t blockSize = 512) {
        meter->Prepare(rate, channels, blockSize);
        inputs.assign(static_cast<size_t>(channels), {});
        outputs.assign(static_cast<size_t>(channels), {});
    }
    // A 1 kHz sine on every channel whose level (dBFS) follows level(seconds), phase continuing from block to
    // block, in host blocks of `hostBlock` frames.
    void Play(double seconds, const std::function<double(double)>& level, int32_t hostBlock = 512) {
        const double rate = meter->SampleRate();
        const auto total = static_cast<int64_t>(seconds * rate);
        for (int64_t done = 0; done < total;) {
            const auto frames = static_cast<int32_t>(std::min<int64_t>(hostBlock, total - done));
            Fill(frames, level);
            meter->Process(inputs, outputs, frames);
            done += frames;
        }
    }
    void Play(double seconds, double level, int32_t hostBlock = 512) {
        Play(
            seconds, [level](double) { return level; }, hostBlock);
    }
    void Fill(int32_t frames, const std::function<double(double)>& level) {
        const double rate = meter->SampleRate();
        for (size_t c = 0; c < inputs.size(); ++c) {
            inputs[c].resize(static_cast<size_t>(frames));
            outputs[c].assign(static_cast<size_t>(frames), 7.0);
        }
        for (int32_t f = 0; f < frames; ++f, ++phase) {
            const double t = static_cast<double>(phase) / rate;
            const double value =
                std::pow(10.0, level(t) / 20.0) * std::sin(2 * std::numbers::pi * 1000.0 * t);
            for (size_t c = 0; c < inputs.size(); ++c)
                inputs[c][static_cast<size_t>(f)] = value * (1.0 - 0.1 * static_cast<double>(c));
            if (keepPlayed) {
                for (size_t c = 0; c < 2 && c < inputs.size(); ++c)
                    played.push_back(inputs[c][static_cast<size_t>(f)]);
            }
        }
    }
    // A change from the host: the parameter, its controls, then the reaction.
    void SetParameter(int32_t index, double value) {
        meter->ParameterAt(index)->Set(value);
        meter->Editor()->SetControlsFromPlug(index, value, false);
        meter->OnParameterChanged(index);
    }
    double Parameter(int32_t index) const { return meter->ParameterAt(index)->Value(); }
    IControl* Control(const int32_t* index) const { return meter->Editor()->GetControl(*index); }

    TemporaryHome home;
    std::unique_ptr<Corvane_Loudness_Meter> meter;
    std::vector<std::vector<double>> inputs;
    std::vector<std::vector<double>> outputs;
    int64_t phase = 0;
    // While keepPlayed is set, Fill appends the first two channels of what it generates, interleaved.
    bool keepPlayed = false;
    std::vector<double> played;
};
