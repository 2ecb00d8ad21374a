#!/usr/bin/env bash
# Installs a VST2 library where hosts look for the user's plug-ins (~/.vst), replacing an older copy.
#   tools/install-vst2.sh [LIBRARY.so]   default: the meter's library from tools/build.sh
set -euo pipefail
cd "$(dirname "$0")/.."
library=${1:-"build-release/Corvane Loudness Meter.so"}
if [ ! -f "$library" ]; then
    echo "install-vst2: no library at $library (run tools/build.sh first)" >&2
    exit 1
fi
target="$HOME/.vst"
mkdir -p "$target"
cp "$library" "$target/"
echo "installed $(basename "$library") into $target"
