#!/usr/bin/env bash
# Demonstrates what the build in the given folder holds.
set -euo pipefail
dir=${1:-build-release}
echo "demo: built in $dir"
"$dir/tools/corvane-demo"
