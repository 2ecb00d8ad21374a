#!/usr/bin/env bash
# Ardour 7 with a VST2 library, each run in its own HOME and XDG folders:
#   ardour-vst2-test.sh scan    LIBRARY NAME VENDOR   Ardour's scanner accepts it: name, vendor, 6/6 channels, editor
#   ardour-vst2-test.sh session LIBRARY NAME [CHECK]  a headless session inserts it, rolls, saves, reloads and saves
#                                                    again; the chunk must be unchanged. CHECK, when given, is a
#                                                    command run with the saved chunk's file (binary) as argument.
set -euo pipefail
mode=$1 library=$2 name=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/cache" "$work/vst"
cp "$library" "$work/vst/"
# The scanner stamps its cache with the library's time in whole seconds, and Ardour ignores a cache older than
# the library: give the copy a whole-second time.
touch -d "@$(($(date +%s) - 5))" "$work/vst/$(basename "$library")"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache LXVST_PATH=$work/vst
unset DISPLAY

scan() {
    LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst-scanner -v -f \
        "$work/vst/$(basename "$library")" >"$work/scan.log" 2>&1
}

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

case "$mode" in
scan)
    vendor=$4
    scan || fail "the scanner failed: $(cat "$work/scan.log")"
    grep -q "Found Plugin" "$work/scan.log" || fail "not accepted: $(cat "$work/scan.log")"
    cache=$(find "$work/cache" -name '*.v2i' | head -n 1)
    [ -n "$cache" ] || fail "no cache file"
    info=$(grep '<VST2Info' "$cache")
    echo "$info"
    for expected in "name=\"$name\"" "creator=\"$vendor\"" 'category="Effect"' 'n_inputs="6"' 'n_outputs="6"' \
        'can_process_replace="1"' 'has_editor="1"'; do
        grep -qF "$expected" <<<"$info" || fail "the scan does not report $expected"
    done
    ;;
session)
    check=${4:-}
    scan || fail "the scanner failed"
    export SESSION_DIR=$work/session PLUGIN_NAME=$name
    timeout 300 ardour7-lua "$here/create-session.lua" >"$work/create.log" 2>&1 ||
        fail "creating the session: $(tail -n 20 "$work/create.log")"
    chunk() { grep -o '<chunk program="0">[^<]*</chunk>' "$work/session/vst2.ardour" | sed 's/<[^>]*>//g'; }
    first=$(chunk)
    [ -n "$first" ] || fail "the saved session holds no chunk"
    timeout 300 ardour7-lua "$here/reload-session.lua" >"$work/reload.log" 2>&1 ||
        fail "reloading the session: $(tail -n 20 "$work/reload.log")"
    second=$(chunk)
    [ "$first" = "$second" ] || fail "the chunk changed on reload and save: $first != $second"
    echo "chunk of $(base64 -d <<<"$first" | wc -c) bytes unchanged"
    if [ -n "$check" ]; then
        base64 -d <<<"$first" >"$work/chunk.bin"
        $check "$work/chunk.bin" || fail "the chunk check failed"
    fi
    ;;
*)
    echo "usage: $0 scan|session LIBRARY NAME ..." >&2
    exit 64
    ;;
esac
echo PASS
