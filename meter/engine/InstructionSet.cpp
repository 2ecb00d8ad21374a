/*
 * Tests at run time which vector instruction sets the processor runs, asking for the same features
 * as the CORVANE feature strings, and picks the widest one.
 */
#include "meter/engine/InstructionSet.h"

bool ProcessorRuns(InstructionSet set) {
    // Required before __builtin_cpu_supports when called from static constructors.
    __builtin_cpu_init();
    switch (set) {
    case InstructionSet::Avx512:
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
               __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case InstructionSet::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case InstructionSet::Baseline:
        return true;
    }
    return false;
}

// Checked widest first, and Baseline always passes.
InstructionSet BestInstructionSet() {
    if (ProcessorRuns(InstructionSet::Avx512))
        return InstructionSet::Avx512;
    if (ProcessorRuns(InstructionSet::Avx2))
        return InstructionSet::Avx2;
    return InstructionSet::Baseline;
}
