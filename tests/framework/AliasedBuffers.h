#pragma once
// Host buffers of one block that alias one another as careless hosts hand them over: outputs on other
// channels' inputs, and channels that run into the next one's buffer. All buffers lie in one pool of samples,
// followed by guard samples that must stay untouched.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testing_buffers {

enum class Aliasing {
    Separate,
    InPlace,
    Swapped,                  // output c on input channels - 1 - c
    Rotated,                  // output c on input c + 1, the last on input 0
    FirstOutputOnLastInput,   // the others separate
    OutputsRunIntoNextInput,  // output c from the middle of input c into the first half of input c + 1
    OutputsRunIntoPrevInput,  // output c from the middle of input c - 1 into the first half of input c
};

struct AliasingCase {
    Aliasing aliasing;
    const char* name;
};

inline constexpr AliasingCase kAliasingCases[] = {
    {Aliasing::Separate, "separate"},
    {Aliasing::InPlace, "in place"},
    {Aliasing::Swapped, "outputs and inputs swapped"},
    {Aliasing::Rotated, "outputs on the next channel's input"},
    {Aliasing::FirstOutputOnLastInput, "first output on the last input"},
    {Aliasing::OutputsRunIntoNextInput, "outputs running into the next channel's input"},
    {Aliasing::OutputsRunIntoPrevInput, "outputs running into the previous channel's input"},
};

template <typename Sample> struct AliasedBuffers {
    static constexpr int kGuard = 16;
    static constexpr Sample kGuardValue = Sample(1234.5);

    AliasedBuffers(Aliasing aliasing, int channels, int frames, uint32_t seed) : frames(frames) {
        const int half = frames / 2;
        std::vector<size_t> in(channels), out(channels);
        size_t size = 0;
        for (int c = 0; c < channels; ++c) {
            const auto at = static_cast<size_t>(c) * frames;
            switch (aliasing) {
            case Aliasing::Separate:
            case Aliasing::FirstOutputOnLastInput:
                in[c] = at;
                out[c] = at + static_cast<size_t>(channels) * frames;
                size = 2 * static_cast<size_t>(channels) * frames;
                break;
            case Aliasing::InPlace:
                in[c] = out[c] = at;
                break;
            case Aliasing::Swapped:
                in[c] = at;
                out[c] = static_cast<size_t>(channels - 1 - c) * frames;
                break;
            case Aliasing::Rotated:
                in[c] = at;
                out[c] = static_cast<size_t>((c + 1) % channels) * frames;
                break;
            case Aliasing::OutputsRunIntoNextInput:
                in[c] = at;
                out[c] = at + half;
                size = static_cast<size_t>(channels + 1) * frames;
                break;
            case Aliasing::OutputsRunIntoPrevInput:
                in[c] = at + half;
                out[c] = at;
                size = static_cast<size_t>(channels + 1) * frames;
                break;
            }
        }
        if (aliasing == Aliasing::FirstOutputOnLastInput)
            out[0] = in[channels - 1];
        size = std::max(size, static_cast<size_t>(channels) * frames);

        pool.assign(size + kGuard, kGuardValue);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> sample(-1.0, 1.0);
        for (size_t k = 0; k < size; ++k)
            pool[k] = static_cast<Sample>(sample(random));
        for (int c = 0; c < channels; ++c) {
            inputs.push_back(pool.data() + in[c]);
            outputs.push_back(pool.data() + out[c]);
            original.push_back(Channel(inputs.back()));
        }
    }

    std::vector<Sample> Channel(const Sample* samples) const { return {samples, samples + frames}; }
    // What the outputs hold now.
    std::vector<std::vector<Sample>> Outputs() const {
        std::vector<std::vector<Sample>> result;
        for (const Sample* output : outputs)
            result.push_back(Channel(output));
        return result;
    }
    // The inputs as they were, on the first `passed` outputs; silence on the others.
    std::vector<std::vector<Sample>> PassedThrough(int passed) const {
        std::vector<std::vector<Sample>> result = original;
        for (size_t c = static_cast<size_t>(passed); c < result.size(); ++c)
            result[c].assign(frames, Sample(0));
        return result;
    }
    bool GuardIntact() const {
        for (size_t k = pool.size() - kGuard; k < pool.size(); ++k)
            if (pool[k] != kGuardValue)
                return false;
        return true;
    }

    int frames;
    std::vector<Sample> pool;
    std::vector<Sample*> inputs;
    std::vector<Sample*> outputs;
    std::vector<std::vector<Sample>> original;
};

} // namespace testing_buffers
