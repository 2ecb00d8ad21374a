#pragma once
// What the benchmark programs here do around Google Benchmark alike: the median of repetitions for their
// side-by-side summaries, a start with every benchmark's repetitions in shuffled order, and one scene kept
// per history length.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Initialises Google Benchmark from the program's arguments (the program's name first) with the repetitions
// run in shuffled order, so that a load that other programs put on the machine for a while slows every
// measurement alike (a flag on the command line still overrides this default). False, after reporting them,
// when arguments are left that Google Benchmark does not know.
inline bool InitializeWithShuffledRepetitions(std::vector<char*> arguments) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int argc = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&argc, arguments.data());
    return !benchmark::ReportUnrecognizedArguments(argc, arguments.data());
}

// The scene over a history of the given length, made at its first use and kept for every later benchmark.
template <typename Scene> Scene& SceneOfLength(int64_t slots) {
    static std::map<int64_t, std::unique_ptr<Scene>> scenes;
    std::unique_ptr<Scene>& scene = scenes[slots];
    if (!scene)
        scene = std::make_unique<Scene>(slots);
    return *scene;
}
