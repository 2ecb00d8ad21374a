#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and any further packages named as arguments
# (tools/fuzz.sh adds clang's). Quick when all are present: apt-get update runs only when a package is
# missing. Works as root without sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache
  libcairo2-dev libfreetype-dev fonts-lato
  libgtest-dev libgmock-dev libbenchmark-dev
  libebur128-dev libsndfile1-dev
  ardour python3 xdotool x11-utils imagemagick
  xvfb libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-xfixes0-dev
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
