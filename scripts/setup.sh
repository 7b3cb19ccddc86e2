#!/usr/bin/env bash
# Installs the Debian packages that building and running the station need (only those missing),
# then configures and builds the station into build/. Usage: scripts/setup.sh [cmake arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
install_missing "${build_packages[@]}"

build_dir=${VELA_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DVELA_WERROR=ON "$@" >/dev/null
ninja -C "$build_dir" vela
