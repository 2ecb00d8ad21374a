#pragma once

// The instruction sets that the vector code is built for, and the choice among them at run time.
//
// Vector code is written as templates over GCC's generic vectors (vector_size) with the number of lanes as a
// parameter, and built once per set in one of two ways:
// - Code whose vector comparisons only choose between values (TruePeakInterpolation.cpp): one entry point
//   per set, marked [[gnu::target(CORVANE_<SET>_FEATURES), gnu::flatten]], instantiates the templates with
//   the set's lanes; everything is inlined into it and built for the set.
// - Code that keeps and combines the lane masks of comparisons (ChannelWeighting.cpp): GCC types a mask by
//   the rules of the set that its template was defined under, and builds it lane by lane in a wider set's
//   entry point (measured 30% slower for the engine). Such code lives in an .inc file that is included once
//   per set, in a namespace of the set's name between CORVANE_BEGIN_TARGET and CORVANE_END_TARGET, so that
//   it is defined under the set's rules. (Built that way, the true-peak interpolation runs slower in AVX2.)
// The widest set that the processor runs is chosen once, while the program is loaded; tests and benchmarks
// call each set's version directly.
enum class InstructionSet { Baseline, Avx2, Avx512 };

// Every set, the narrowest first.
inline constexpr InstructionSet kInstructionSets[] = {InstructionSet::Baseline, InstructionSet::Avx2,
                                                      InstructionSet::Avx512};

// The target features of each set's code (baseline x86-64 needs none); ProcessorRuns asks for the same ones.
#define CORVANE_AVX2_FEATURES "avx2,fma"
#define CORVANE_AVX512_FEATURES "avx512f,avx512dq,avx512vl,avx512bw,avx2,fma"

// Opens a region of code built for `features`; CORVANE_END_TARGET closes it.
#define CORVANE_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__)
#define CORVANE_BEGIN_TARGET(features)                                                                       \
    CORVANE_PRAGMA(clang attribute push(__attribute__((target(features))), apply_to = function))
#define CORVANE_END_TARGET _Pragma("clang attribute pop")
#else
#define CORVANE_BEGIN_TARGET(features) _Pragma("GCC push_options") CORVANE_PRAGMA(GCC target(features))
#define CORVANE_END_TARGET _Pragma("GCC pop_options")
#endif

bool ProcessorRuns(InstructionSet set);

// The widest set that this processor runs.
InstructionSet BestInstructionSet();
