#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures and
# builds into build/. Usage: scripts/setup.sh [extra cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config git libgtest-dev libgmock-dev
  libncurses-dev libasound2-dev libsndfile1-dev libsoxr-dev tmux clang libclang-rt-14-dev clang-format
  util-linux grep alsa-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

build_dir=${VELA_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DVELA_WERROR=ON "$@" >/dev/null
ninja -C "$build_dir"

# The help file of key 'W', where the station looks for it, unless the operator has one.
station_dir=${VELA_DIR:-${HOME:+$HOME/.vela}}
station_dir=${station_dir:-.}
if [[ ! -e "$station_dir/VELA.HLP" ]]; then
  mkdir -p "$station_dir" && cp share/VELA.HLP "$station_dir/VELA.HLP"
fi
