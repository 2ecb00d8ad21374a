#pragma once

// The instruction sets that the vector code is built for, and the choice among them at run time.
//
// Vector code is written as templates over GCC's generic vectors (vector_size) with the number of lanes as a
// parameter, and built once per set in one of two ways, whichever measured faster for it:
// - One entry point per set, marked [[gnu::target(CORVANE_<SET>_FEATURES), gnu::flatten]], instantiates the
//   templates with the set's lanes; everything is inlined into it and built for the set
//   (TruePeakInterpolation.cpp; built the other way, it ran 7% slower in AVX2).
// - An .inc file is included once per set, in a namespace of the set's name between CORVANE_BEGIN_TARGET and
//   CORVANE_END_TARGET, so that every function in it is defined for the set (ChannelWeighting.cpp). Code that
//   keeps the lane masks of floating-point comparisons needs this: GCC 12 types such a mask by the set that
//   its template is defined for, and builds it lane by lane when inlined into a wider set's entry point
//   (built the first way, the channel weighting ran 30% slower).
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
