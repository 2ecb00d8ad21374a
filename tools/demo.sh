#!/usr/bin/env bash
# Demonstrates what the build in the given folder holds: the meter plug-in without a host (readings of a
# generated programme, pictures of the whole editor in $dir/pictures/), then loudness-measure on a generated file.
set -euo pipefail
dir=${1:-build-release}
mkdir -p "$dir/pictures"
"$dir/tools/corvane-demo" "$dir/pictures"

# 10 s of a 1 kHz sine at -23 dBFS in stereo, 16-bit PCM: about -23 LUFS.
wav="$dir/demo-sine.wav"
perl -e '$r=48000; $n=10*$r; $a=10**(-23/20)*32767;
  print pack("A4VA4A4VvvVVvvA4V", "RIFF", 36+$n*4, "WAVE", "fmt ", 16, 1, 2, $r, $r*4, 4, 16, "data", $n*4);
  for $i (0..$n-1) { $s=int($a*sin(2*3.14159265358979*1000*$i/$r)); print pack("ss", $s, $s) }' > "$wav"
echo
echo "loudness-measure --layout stereo $wav"
"$dir/tools/loudness-measure" --layout stereo "$wav"
