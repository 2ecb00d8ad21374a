#!/usr/bin/env bash
# A headless Ardour session (ardour7-lua, Dummy backend) inserts the plug-in of a bundle on a track, rolls
# the transport over a sine, saves; then reloads and saves again. The plug-in's state must come back
# unchanged: the two saved states are compared byte for byte, except for REPORT_BYTES bytes at their start
# (0 for a plug-in whose whole state is its own; the test stand-in reports a few counters there). CHECK, when
# given, is a command run with a file holding the reloaded plug-in's state (Ardour's header taken off).
#   ardour-vst3-session.sh BUNDLE.vst3 PLUGIN_NAME [REPORT_BYTES [CHECK]]
set -euo pipefail
bundle=$1 plugin=$2 report=${3:-0} check=${4:-}
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
bundle=$(cd "$bundle" && pwd)
export VST3_PATH=$(dirname "$bundle")
export SESSION_DIR=$work/session SESSION_NAME=corvane PLUGIN_NAME=$plugin

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Ardour takes plug-ins from its scanner's cache.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -f "$bundle" >/dev/null 2>&1 || true

# The state Ardour keeps for the plug-in: its base64 chunk, decoded.
saved_state() {
    local chunk
    chunk=$(grep -o '<chunk>[^<]*</chunk>' "$SESSION_DIR/$SESSION_NAME.ardour" | head -n 1 | sed 's/<[/]*chunk>//g')
    [ -n "$chunk" ] || fail "no plug-in state in the session"
    base64 -d <<<"$chunk" >"$1"
}

run_session() {
    local log=$work/$1.log
    SESSION_MODE=$1 timeout 120 ardour7-lua "$here/ardour-vst3-session.lua" </dev/null >"$log" 2>&1 || true
    tail -n 20 "$log"
    grep -q "session $1: ok" "$log" || fail "session $1 did not finish"
}
run_session create
grep -q "type=\"vst3\"" "$SESSION_DIR/$SESSION_NAME.ardour" || fail "no VST3 processor in the session"
saved_state "$work/first.bin"
run_session reload
saved_state "$work/second.bin"

# Ardour's container: a 48-byte header, then the plug-in's state, then Ardour's list of sections.
size=$(stat -c %s "$work/first.bin")
[ "$size" -gt $((48 + report + 28)) ] || fail "state of $size bytes is too short"
cmp <(head -c 48 "$work/first.bin") <(head -c 48 "$work/second.bin") || fail "container header changed"
cmp <(tail -c +$((49 + report)) "$work/first.bin") <(tail -c +$((49 + report)) "$work/second.bin") ||
    fail "the plug-in's state changed between save, reload and save"
echo "session: state of $size bytes unchanged after save, reload and save"
if [ -n "$check" ]; then
    tail -c +49 "$work/second.bin" >"$work/state.bin"
    $check "$work/state.bin" || fail "the state check failed"
fi
