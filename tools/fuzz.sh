#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz/) and runs each from its seed corpus for a bounded time.
#   tools/fuzz.sh [SECONDS]   seconds per target (default: $CORVANE_FUZZ_SECONDS, else 30)
# A crash, a leak, an out-of-memory input or a hang fails the run; libFuzzer writes the input that did it into
# build-fuzz/findings/TARGET/. Copy it into the target's seed corpus (tests/.../fuzz/...) once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
# libFuzzer and the sanitizers' runtimes come with clang's compiler-rt.
bash tools/setup.sh clang-14 libclang-rt-14-dev
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

seconds=${1:-${CORVANE_FUZZ_SECONDS:-30}}
dir=build-fuzz
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DCORVANE_FUZZ=ON \
    -DCORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target corvane_fuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
while IFS='=' read -r target corpus; do
    [ -n "$target" ] || continue
    binary=$(find "$dir" -type f -name "$target" -perm -u+x | head -n 1)
    work="$dir/corpus/$target"
    findings="$dir/findings/$target"
    mkdir -p "$work" "$findings"
    echo "fuzz: $target for ${seconds}s"
    if ! "$binary" "$work" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=1024 \
        -timeout=20 -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 >"$dir/$target.log" 2>&1; then
        echo "fuzz: $target FAILED (see $dir/$target.log and $findings/)"
        tail -n 40 "$dir/$target.log"
        status=1
    else
        grep -E '^stat::number_of_executed_units' "$dir/$target.log" || true
    fi
done <"$dir/fuzzers.txt"
exit $status
