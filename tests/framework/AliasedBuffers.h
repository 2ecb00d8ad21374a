#pragma once
// Host buffers of one block that alias one another as careless hosts hand them over: outputs on other
// channels' inputs, and channels that run into the next one's buffer. All buffers lie in one pool of samples;
// the samples between and after them must stay untouched.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testing_buffers {

enum class Aliasing {
    Separate,
    InPlace,
    Swapped,                 // output c on input channels - 1 - c
    Rotated,                 // output c on input c + 1, the last on input 0
    FirstOutputOnLastInput,  // the others separate
    OutputsRunIntoNextInput, // output c from the middle of input c into the first half of input c + 1
    OutputsRunIntoPrevInput, // output c from the middle of input c - 1 into the first half of input c
};

struct AliasingCase {
    Aliasing aliasing;
    const char* name;
    // Each output lies on a whole input or on none: blocks beyond the plug-in's block size, processed in
    // slices, pass through as well. Buffers that run into one another are handled within the block size.
    bool wholeChannels;
};

inline constexpr AliasingCase kAliasingCases[] = {
    {Aliasing::Separate, "separate", true},
    {Aliasing::InPlace, "in place", true},
    {Aliasing::Swapped, "outputs and inputs swapped", true},
    {Aliasing::Rotated, "outputs on the next channel's input", true},
    {Aliasing::FirstOutputOnLastInput, "first output on the last input", true},
    {Aliasing::OutputsRunIntoNextInput, "outputs running into the next channel's input", false},
    {Aliasing::OutputsRunIntoPrevInput, "outputs running into the previous channel's input", false},
};

template <typename Sample> struct AliasedBuffers {
    static constexpr int kGuard = 16;
    static constexpr Sample kGuardValue = Sample(1234.5);

    AliasedBuffers(Aliasing aliasing, int channels, int frames, uint32_t seed) : frames(frames) {
        // Buffers that run into one another lie back to back; the others kGuard samples apart.
        const bool touching =
            aliasing == Aliasing::OutputsRunIntoNextInput || aliasing == Aliasing::OutputsRunIntoPrevInput;
        const size_t stride = static_cast<size_t>(frames) + (touching ? 0 : kGuard);
        const size_t half = static_cast<size_t>(frames / 2);
        std::vector<size_t> in(channels), out(channels);
        for (int c = 0; c < channels; ++c) {
            in[c] = out[c] = c * stride;
            switch (aliasing) {
            case Aliasing::Separate:
            case Aliasing::FirstOutputOnLastInput:
                out[c] = (channels + c) * stride;
                break;
            case Aliasing::InPlace:
                break;
            case Aliasing::Swapped:
                out[c] = (channels - 1 - c) * stride;
                break;
            case Aliasing::Rotated:
                out[c] = ((c + 1) % channels) * stride;
                break;
            case Aliasing::OutputsRunIntoNextInput:
                out[c] += half;
                break;
            case Aliasing::OutputsRunIntoPrevInput:
                in[c] += half;
                break;
            }
        }
        if (aliasing == Aliasing::FirstOutputOnLastInput)
            out[0] = in[channels - 1];

        size_t size = 0;
        for (int c = 0; c < channels; ++c)
            size = std::max({size, in[c] + frames, out[c] + frames});
        pool.assign(size + kGuard, kGuardValue);
        guard.assign(pool.size(), true);
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> sample(-1.0, 1.0);
        for (int c = 0; c < channels; ++c)
            for (const size_t first : {in[c], out[c]})
                for (size_t k = first; k < first + frames; ++k) {
                    if (guard[k])
                        pool[k] = static_cast<Sample>(sample(random));
                    guard[k] = false;
                }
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
    // Nothing was written between or after the buffers.
    bool GuardIntact() const {
        for (size_t k = 0; k < pool.size(); ++k)
            if (guard[k] && pool[k] != kGuardValue)
                return false;
        return true;
    }

    int frames;
    std::vector<Sample> pool;
    std::vector<bool> guard; // the samples of the pool that lie in no buffer
    std::vector<Sample*> inputs;
    std::vector<Sample*> outputs;
    std::vector<std::vector<Sample>> original;
};

} // namespace testing_buffers
