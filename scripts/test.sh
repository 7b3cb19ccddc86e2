#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (unit and end-to-end).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir "${VELA_BUILD_DIR:-build}" --output-on-failure -j2
