#!/usr/bin/env bash
# Builds and runs every test through CTest.
#   tools/test.sh         plain build in build/
#   tools/test.sh asan    AddressSanitizer with UndefinedBehaviorSanitizer in build-asan/
#   tools/test.sh tsan    ThreadSanitizer in build-tsan/, tests of code shared between threads (label "threads")
# Each mode runs its tests with DISPLAY set to an Xvfb server that it starts and stops itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh

# Let ccache reuse objects across checkouts of the project (paths below the project are rewritten relative).
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

mode=${1:-plain}
ctest_args=()
case "$mode" in
  plain) dir=build;      sanitize="";      bench=ON ;;
  asan)  dir=build-asan; sanitize=address; bench=OFF ;;
  tsan)  dir=build-tsan; sanitize=thread;  bench=OFF; ctest_args=(-L threads) ;;
  *) echo "usage: tools/test.sh [plain|asan|tsan]" >&2; exit 64 ;;
esac

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

cmake -S . -B "$dir" -G Ninja -DCORVANE_SANITIZE="$sanitize" -DCORVANE_BUILD_BENCH="$bench" >/dev/null
cmake --build "$dir" -j"$(nproc)"
# Tests labelled x11 draw on a display of their own: a virtual X server on a free display number (Xvfb picks it
# and writes it to the descriptor), stopped when the script ends.
xvfb_pid=""
xvfb_display=$(mktemp)
trap 'if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi; rm -f "$xvfb_display"' EXIT
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$xvfb_display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$xvfb_display" ] && break
  sleep 0.1
done
if [ ! -s "$xvfb_display" ]; then
  echo "test: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$xvfb_display")"

ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$(nproc)" "${ctest_args[@]}"
