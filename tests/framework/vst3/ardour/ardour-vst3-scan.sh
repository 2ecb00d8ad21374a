#!/usr/bin/env bash
# Runs Ardour's VST3 scanner on a bundle, in a home of its own, and checks what it reports.
#   ardour-vst3-scan.sh BUNDLE.vst3 NAME VENDOR CATEGORY VERSION CHANNELS
set -euo pipefail
bundle=$1 name=$2 vendor=$3 category=$4 version=$5 channels=$6

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export LD_LIBRARY_PATH=/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}

output=$(timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -v -f "$bundle" 2>&1) || true
echo "$output"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
grep -q "Found Plugin: $name" <<<"$output" || fail "the scanner did not accept the bundle"

cache=$(find "$XDG_CACHE_HOME" -name '*.v3i' | head -n 1)
[ -n "$cache" ] || fail "no scanner cache file"
info=$(grep -o '<VST3Info [^>]*' "$cache")
for expected in "name=\"$name\"" "vendor=\"$vendor\"" "category=\"$category\"" "version=\"$version\"" \
    "n_inputs=\"$channels\"" "n_outputs=\"$channels\"" 'uid="F2AEE70D00DE4F4E6B7A714377766D43"'; do
    grep -qF "$expected" <<<"$info" || fail "cache lacks $expected: $info"
done
echo "scan: accepted, $info"
