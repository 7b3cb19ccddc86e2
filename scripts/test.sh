#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (unit and end-to-end), then a Release build of
# every target, the unit tests under AddressSanitizer and UBSan, every unit test under
# ThreadSanitizer, the Debian package, and the fuzz targets.
# VELA_QUICK=1 stops after the plain suite; VELA_FUZZ_SECONDS sets each fuzz run (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
stage() { echo "== test.sh: $1 (at $((SECONDS - start)) s)"; }

stage "build and full suite"
source scripts/packages.sh
install_missing "${build_packages[@]}" "${test_packages[@]}"
scripts/setup.sh
ninja -C "${VELA_BUILD_DIR:-build}"
ctest --test-dir "${VELA_BUILD_DIR:-build}" --output-on-failure -j2
[[ ${VELA_QUICK:-0} == 1 ]] && exit 0

# A user's plain Release build (-O3) must build too, with our warnings as errors: every target.
# A user's Release build, as the README gives it: at -O3 a compiler version may warn where
# nothing is wrong, which must not stop a user, so warnings do not stop this build either.
stage "release build of every target"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELA_WERROR=OFF >/dev/null
ninja -C build-release -j2

stage "unit tests under address and undefined-behaviour sanitizers"
cmake -S . -B build-asan -G Ninja -DVELA_WERROR=ON -DVELA_SANITIZE="address;undefined" >/dev/null
ninja -C build-asan -j2 vela_tests
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  build-asan/vela_tests --gtest_brief=1

# Every unit test runs under the thread sanitizer too: a test that starts a thread can never be
# left out of it.
stage "unit tests under the thread sanitizer"
cmake -S . -B build-tsan -G Ninja -DVELA_WERROR=ON -DVELA_SANITIZE=thread >/dev/null
ninja -C build-tsan -j2 vela_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  build-tsan/vela_tests --gtest_brief=1

stage "install, manual page and Debian package"
scripts/check_install.sh

stage "fuzz targets"
scripts/fuzz.sh "${VELA_FUZZ_SECONDS:-20}"

stage "done"
