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
# Tests labelled x11 draw on a display of their own: a virtual X server, stopped when the script ends. Its number
# is drawn at random and must be free both as a lock file and as an abstract socket (/proc/net/unix): abstract
# sockets are shared with every other X server in the network namespace, and a client would reach theirs.
xvfb_pid=""
trap 'if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi' EXIT
for _ in $(seq 20); do
  n=$((1000 + RANDOM % 30000))
  if [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix; then
    continue
  fi
  Xvfb ":$n" -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$n" ] && grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then
    export DISPLAY=":$n"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
done
if [ -z "$xvfb_pid" ]; then
  echo "test: Xvfb did not start" >&2
  exit 1
fi

ctest --test-dir "$dir" --output-on-failure --no-tests=error -j"$(nproc)" "${ctest_args[@]}"
