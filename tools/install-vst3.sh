#!/usr/bin/env bash
# Installs a VST3 bundle where hosts look for the user's plug-ins (~/.vst3), replacing an older copy.
#   tools/install-vst3.sh [BUNDLE.vst3]   default: the meter's bundle from tools/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bundle=${1:-"build-release/Corvane Loudness Meter.vst3"}
if [ ! -f "$bundle/Contents/x86_64-linux/$(basename "$bundle" .vst3).so" ]; then
    echo "install-vst3: no bundle at $bundle (run tools/build.sh first)" >&2
    exit 1
fi
target="$HOME/.vst3"
mkdir -p "$target"
rm -rf "${target:?}/$(basename "$bundle")"
cp -R "$bundle" "$target/"
echo "installed $(basename "$bundle") into $target"
